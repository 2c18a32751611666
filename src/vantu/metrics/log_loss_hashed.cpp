/*
 * Builds and queries vectors of log probabilities indexed by word hash. buildHashedDistribution
 * checks the bit count, then picks the form by the presence of a colon: word items are parsed,
 * turned into logs, completed with missing mass and spread into buckets, while a bucket list is
 * read value by value. Both results are normalized. A lookup finds a word's mass only with the
 * bits and seed used for building, since both go through wordBucket. hashedDistributionFailure
 * follows the same parsing without filling buckets for the word form.
 */
#include "vantu/metrics/log_loss_hashed.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "support/murmur_hash3.hpp"
#include "support/utf8.hpp"

namespace vantu {
namespace {

// Totals from here up to 1.0 count as complete, so small rounding losses trigger neither rescaling
// nor an extra item.
constexpr double kLowerTolerance = 0.99999999;
// The log of zero mass: its exponential is 0, so adding to an empty bucket needs no special case.
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

void requireSupportedBits(std::uint32_t bits) {
  if (bits > kMaxHashedBits) throw HashedBitCountError(bits);
}

// Requires `bits` to have passed requireSupportedBits, as a shift by the type's width or more is
// undefined.
std::size_t bucketCount(std::uint32_t bits) { return std::size_t{1} << bits; }

bool isAnyWord(const WordSpecWithLogProb& item) {
  return std::holds_alternative<AnyWord>(item.wordSpec);
}

bool hasAnyWord(const std::vector<WordSpecWithLogProb>& items) {
  for (const auto& item : items) {
    if (isAnyWord(item)) return true;
  }
  return false;
}

// Whether the numbers are probabilities: all in [0, 1] (NaN fails) and one above 0.
bool areProbabilities(const std::vector<WordSpecWithLogProb>& items) {
  // When every number is 0 this stays false, so "a:0 b:0" is read as two log probabilities of 0,
  // not as two impossible words.
  bool someAboveZero = false;
  for (const auto& item : items) {
    if (!(item.logProb >= 0.0 && item.logProb <= 1.0)) return false;
    if (item.logProb > 0.0) someAboveZero = true;
  }
  return someAboveZero;
}

// Turns probabilities into natural-log probabilities, first rescaling a total above 1 or,
// with an AnyWord item, below the tolerance; without one, a total below the tolerance
// gets an AnyWord item for the missing mass.
void probabilitiesToLogs(std::vector<WordSpecWithLogProb>& items) {
  double sum = 0.0;
  for (const auto& item : items) sum += item.logProb;
  // "a:0.5 b:0.3" sums to 0.8 and gets an AnyWord item of 0.2. "a:0.5 :0.3" already has one, so it
  // is divided by 0.8 into 0.625 and 0.375.
  const bool rescale = sum > 1.0 || (sum < kLowerTolerance && hasAnyWord(items));
  if (!rescale && sum < kLowerTolerance) {
    // Inserted as a plain probability before the loop below, which takes its log together with the
    // others.
    items.insert(items.begin(), WordSpecWithLogProb{AnyWord{}, 1.0 - sum});
  }
  for (auto& item : items) item.logProb = rescale ? std::log(item.logProb / sum) : std::log(item.logProb);
}

// Gives the mass missing below the tolerance to a new AnyWord item, when there is none.
void completeWithAnyWord(std::vector<WordSpecWithLogProb>& items) {
  double total = 0.0;
  for (const auto& item : items) total += std::exp(item.logProb);
  // A single log probability of -1 has mass 0.368, so AnyWord receives the remaining 0.632. A
  // total of 0 or NaN adds nothing.
  if (total > 0.0 && total < kLowerTolerance && !hasAnyWord(items)) {
    items.insert(items.begin(), WordSpecWithLogProb{AnyWord{}, std::log(1.0 - total)});
  }
}

// Adds the masses as probabilities, not as logs, so words that share a bucket accumulate in it.
void addMass(double& bucket, double logProb) {
  bucket = std::log(std::exp(bucket) + std::exp(logProb));
}

HashedDistribution fillBuckets(std::uint32_t bits, std::uint32_t seed,
                               const std::vector<WordSpecWithLogProb>& items) {
  const std::size_t n = bucketCount(bits);
  HashedDistribution buckets(n, kMinusInfinity);
  for (const auto& item : items) {
    std::visit(
        [&](const auto& spec) {
          using Spec = std::decay_t<decltype(spec)>;
          if constexpr (std::is_same_v<Spec, SpecificWord>) {
            addMass(buckets[wordBucket(bits, seed, spec.word)], item.logProb);
          } else {
            static_assert(std::is_same_v<Spec, AnyWord>);
            // Subtracting log(n) divides the mass by n: with 2 bits, an AnyWord mass of 0.2 puts
            // 0.05 into each of the 4 buckets.
            const double share = item.logProb - std::log(static_cast<double>(n));
            for (double& bucket : buckets) addMass(bucket, share);
          }
        },
        item.wordSpec);
  }
  return buckets;
}

ReadResult<HashedDistribution> fromWordForm(std::uint32_t bits, std::uint32_t seed,
                                            std::string_view text) {
  auto parsed = parseWordDistribution(text);
  if (auto* failure = std::get_if<ReadFailure>(&parsed)) return *failure;
  auto& items = std::get<std::vector<WordSpecWithLogProb>>(parsed);
  // This must precede the completion step, which exponentiates the numbers and so needs them as
  // logs.
  if (areProbabilities(items)) probabilitiesToLogs(items);
  completeWithAnyWord(items);
  return fillBuckets(bits, seed, items);
}

ReadResult<HashedDistribution> fromBucketList(std::uint32_t bits, std::string_view text) {
  const std::vector<std::string_view> pieces = support::splitAt(text, ' ');
  HashedDistribution buckets;
  buckets.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    auto value = readWholeNumber(piece);
    if (auto* failure = std::get_if<ReadFailure>(&value)) return *failure;
    buckets.push_back(std::get<double>(value));
  }
  // Checked after reading, so an unreadable number is reported ahead of a wrong count. With 2 bits
  // exactly 4 values are needed.
  if (buckets.size() != bucketCount(bits)) {
    return ReadFailure{std::string(kUnexpectedNumberOfLogProbs)};
  }
  return buckets;
}

}  // namespace

HashedBitCountError::HashedBitCountError(std::uint32_t bits)
    : std::out_of_range("hashed distributions support 0 to " + std::to_string(kMaxHashedBits) +
                        " bits, not " + std::to_string(bits)) {}

ReadResult<WordSpecWithLogProb> parseWordSpecWithLogProb(std::string_view item) {
  // Splitting at the last colon lets a word contain colons: "a:b:0.5" is the word "a:b" with the
  // number 0.5.
  const std::size_t colon = item.rfind(':');
  if (colon == std::string_view::npos) return ReadFailure{std::string(kColonExpected)};
  auto number = readWholeNumber(item.substr(colon + 1));
  if (auto* failure = std::get_if<ReadFailure>(&number)) return *failure;
  const std::string_view word = item.substr(0, colon);
  WordSpec spec = word.empty() ? WordSpec{AnyWord{}} : WordSpec{SpecificWord{std::string(word)}};
  return WordSpecWithLogProb{std::move(spec), std::get<double>(number)};
}

std::optional<std::pair<double, std::string>> specificWordEntry(const WordSpecWithLogProb& item) {
  return std::visit(
      [&](const auto& spec) -> std::optional<std::pair<double, std::string>> {
        using Spec = std::decay_t<decltype(spec)>;
        if constexpr (std::is_same_v<Spec, SpecificWord>) {
          return std::pair{item.logProb, spec.word};
        } else {
          // A further alternative in WordSpec stops compilation here instead of being silently
          // treated as AnyWord.
          static_assert(std::is_same_v<Spec, AnyWord>);
          return std::nullopt;
        }
      },
      item.wordSpec);
}

ReadResult<std::vector<WordSpecWithLogProb>> parseWordDistribution(std::string_view text) {
  std::vector<WordSpecWithLogProb> items;
  // Two spaces in a row produce an empty piece, which fails with "colon expected" and so rejects
  // the whole text.
  for (const std::string_view piece : support::splitAt(text, ' ')) {
    auto item = parseWordSpecWithLogProb(piece);
    if (auto* failure = std::get_if<ReadFailure>(&item)) return *failure;
    items.push_back(std::move(std::get<WordSpecWithLogProb>(item)));
  }
  return items;
}

std::uint32_t wordBucket(std::uint32_t bits, std::uint32_t seed, std::string_view word) {
  requireSupportedBits(bits);
  // With 3 bits the mask is 7, giving buckets 0 to 7; with 0 bits it is 0 and every word lands in
  // bucket 0.
  const std::uint32_t mask = static_cast<std::uint32_t>(bucketCount(bits) - 1);
  return support::murmurHash3X86_32(word, seed) & mask;
}

double lookupHashedLogProb(std::uint32_t bits, std::uint32_t seed, std::string_view word,
                           std::span<const double> buckets) {
  const std::uint32_t bucket = wordBucket(bits, seed, word);
  // The vector comes from the caller and may be shorter than 2^bits, so the mask alone does not
  // bound the index.
  if (bucket >= buckets.size()) {
    throw std::out_of_range("bucket index " + std::to_string(bucket) +
                            " is outside a vector of length " + std::to_string(buckets.size()));
  }
  return buckets[bucket];
}

ReadResult<HashedDistribution> buildHashedDistribution(std::uint32_t bits, std::uint32_t seed,
                                                       std::string_view text) {
  requireSupportedBits(bits);
  auto built = text.find(':') != std::string_view::npos ? fromWordForm(bits, seed, text)
                                                        : fromBucketList(bits, text);
  if (auto* buckets = std::get_if<HashedDistribution>(&built)) {
    *buckets = normalizeLogProbVector(std::move(*buckets));
  }
  return built;
}

std::optional<ReadFailure> hashedDistributionFailure(std::uint32_t bits, std::string_view text) {
  requireSupportedBits(bits);
  // The word form is only parsed: its buckets (2^bits of them) are what the check avoids.
  // A bucket list holds no more values than its text.
  if (text.find(':') != std::string_view::npos) {
    // Parsing is the only step of the word form that can return a failure, so its result settles
    // the answer.
    auto parsed = parseWordDistribution(text);
    if (auto* failure = std::get_if<ReadFailure>(&parsed)) return std::move(*failure);
  } else {
    auto read = fromBucketList(bits, text);
    if (auto* failure = std::get_if<ReadFailure>(&read)) return std::move(*failure);
  }
  return std::nullopt;
}

HashedDistribution normalizeLogProbVector(HashedDistribution buckets) {
  double total = 0.0;
  for (const double bucket : buckets) total += std::exp(bucket);
  // For a one-bit list "0 0" the total is 2, and each bucket becomes log(0.5).
  if (total > 1.0 || total < kLowerTolerance) {
    for (double& bucket : buckets) bucket = std::log(std::exp(bucket) / total);
  }
  return buckets;
}

}  // namespace vantu
