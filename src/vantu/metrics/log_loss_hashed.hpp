#pragma once

// The output items of LogLossHashed and LikelihoodHashed: word distributions written as
// "word:number" items, hashed into 2^bits buckets of natural-log probabilities.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vantu/metrics/number_readers.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

// The mass of every word a distribution does not name.
struct AnyWord {
  friend bool operator==(const AnyWord&, const AnyWord&) = default;
};
// One named word, never empty, taken verbatim (it may contain colons).
struct SpecificWord {
  std::string word;
  friend bool operator==(const SpecificWord&, const SpecificWord&) = default;
};
using WordSpec = std::variant<AnyWord, SpecificWord>;

// One item: which word, and the number written after the item's last colon, as read.
struct WordSpecWithLogProb {
  WordSpec wordSpec;
  double logProb = 0.0;
  friend bool operator==(const WordSpecWithLogProb&, const WordSpecWithLogProb&) = default;
};


// Reads one item "word:number", split at its last colon; an empty word is AnyWord.
// Fails with "colon expected" or the message of readWholeNumber for the number part.
ReadResult<WordSpecWithLogProb> parseWordSpecWithLogProb(std::string_view item);

// (number, word) for a SpecificWord item; nothing for AnyWord.
std::optional<std::pair<double, std::string>> specificWordEntry(const WordSpecWithLogProb& item);

// Splits the text at every single SPACE (empty pieces included) and reads every piece as
// an item: all the items in text order, or the message of the first failing piece.
ReadResult<std::vector<WordSpecWithLogProb>> parseWordDistribution(std::string_view text);

// The bit counts that hashed distributions support: 0 to 31.
inline constexpr std::uint32_t kMaxHashedBits = 31;

// A bit count above kMaxHashedBits handed to the bucket functions.
class HashedBitCountError : public std::out_of_range {
 public:
  explicit HashedBitCountError(std::uint32_t bits);
};

// The bucket of a word: the MurmurHash3 (x86, 32-bit) of its UTF-8 bytes with `seed`,
// reduced to its lowest `bits` bits. Throws HashedBitCountError for bits above 31.
std::uint32_t wordBucket(std::uint32_t bits, std::uint32_t seed, std::string_view word);

// The element of `buckets` at the word's bucket. Throws HashedBitCountError for bits above
// 31 and std::out_of_range when the bucket lies outside the vector.
double lookupHashedLogProb(std::uint32_t bits, std::uint32_t seed, std::string_view word,
                           std::span<const double> buckets);

// 2^bits natural-log probabilities, indexed by bucket; minus infinity for an empty bucket.
using HashedDistribution = std::vector<double>;

// The hashed distribution of one output item. A text holding ":" anywhere is a word
// distribution, whose numbers are probabilities when all lie in [0, 1] and one is above 0,
// else natural-log probabilities; missing mass goes to AnyWord, and AnyWord mass is spread
// evenly over all buckets. Any other text is exactly 2^bits space-separated log
// probabilities, in bucket order. Both end with normalizeLogProbVector. Throws
// HashedBitCountError for bits above 31.
ReadResult<HashedDistribution> buildHashedDistribution(std::uint32_t bits, std::uint32_t seed,
                                                       std::string_view text);

// The failure buildHashedDistribution gives for the text (its seed plays no part), found
// without building the 2^bits buckets; nothing when a distribution can be built. Throws
// HashedBitCountError for bits above 31.
std::optional<ReadFailure> hashedDistributionFailure(std::uint32_t bits, std::string_view text);

// Rescales the buckets so that their probabilities sum to 1, unless the sum T' (added in
// index order) already lies in [0.99999999, 1.0] or is NaN.
HashedDistribution normalizeLogProbVector(HashedDistribution buckets);

}  // namespace vantu
