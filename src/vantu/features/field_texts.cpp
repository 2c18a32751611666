/*
 * Joins an item's selected texts, replaces a field that is a reference pointer with the characters
 * it selects, and cuts texts into distinct words. Pointers are resolved in stages:
 * referencePointerParser checks the syntax with the help of RangeReader, mergedRanges orders the
 * ranges and removes overlaps, and resolveReferencePointer copies the bytes they cover. A text
 * that is no pointer gives nullopt, while a pointer past the end of its reference throws. Words
 * are handed out as string views, so the buffer behind them must outlive the word list and stay
 * unchanged.
 */
#include "vantu/features/field_texts.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "support/number_text.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"

namespace vantu {

std::string sourceItemText(const SourceItem<ItemTarget>& item) {
  const auto* got = std::get_if<Got<ItemTarget>>(&item);
  if (!got) return {};
  return std::visit(support::Overloaded{
                        [](const RawItemTarget& raw) { return raw.text; },
                        [](const PartiallyParsedItemTarget& parts) {
                          std::string joined;
                          for (std::size_t i = 0; i < parts.texts.size(); ++i) {
                            // The TAB goes before every text but the first, so empty texts keep
                            // their place: {"a", "", "b"} gives a, TAB, TAB, b.
                            if (i > 0) joined += '\t';
                            joined += parts.texts[i];
                          }
                          return joined;
                        },
                    },
                    got->item);
}

// ---- reference pointers ----

namespace {

// The ranges of a pointer, read from the front of `rest`.
class RangeReader {
 public:
  explicit RangeReader(std::string_view rest) : rest_(rest) {}

  // Reads as many ranges as it can and reports no error. The caller tells a complete read from a
  // broken one by whether rest() is empty afterwards.
  std::vector<PositionRange> ranges() {
    std::vector<PositionRange> ranges;
    std::optional<PositionRange> range = nextRange();
    while (range) {
      ranges.push_back(*range);
      range = std::nullopt;
      if (rest_.starts_with(',')) {
        // The comma is tried on a second reader, and rest_ moves on only if a range follows it.
        // For "0-4," the comma stays unread, so referencePointerParser rejects the text.
        RangeReader afterComma(rest_.substr(1));
        if ((range = afterComma.nextRange())) rest_ = afterComma.rest_;
      }
    }
    return ranges;
  }

  std::string_view rest() const { return rest_; }

 private:
  // N, or A-B when a digit follows the "-"; nothing, reading nothing, without a digit.
  std::optional<PositionRange> nextRange() {
    const std::optional<std::uint64_t> first = number();
    if (!first) return std::nullopt;
    // The digit after the "-" is checked before the "-" is taken, so the number() call below has a
    // value to return. "5-" reads as 5 and leaves "-" behind.
    if (rest_.size() >= 2 && rest_[0] == '-' && support::isAsciiDigit(rest_[1])) {
      rest_.remove_prefix(1);
      return PositionRange{*first, *number()};
    }
    return PositionRange{*first, *first};
  }

  std::optional<std::uint64_t> number() {
    const std::size_t end = support::digitRunEnd(rest_, 0);
    if (end == 0) return std::nullopt;
    // The largest 64-bit number when the digits do not fit.
    const std::uint64_t value =
        support::digitsValue(rest_.substr(0, end)).value_or(std::numeric_limits<std::uint64_t>::max());
    rest_.remove_prefix(end);
    return value;
  }

  std::string_view rest_;
};

}  // namespace

std::optional<ReferencePointer> referencePointerParser(std::string_view text) {
  const std::size_t numberEnd = support::digitRunEnd(text, 0);
  // The size test must come before text[numberEnd], which would otherwise read past the view when
  // the text is digits alone.
  if (numberEnd == 0 || numberEnd == text.size() || text[numberEnd] != ' ') return std::nullopt;
  RangeReader reader(text.substr(numberEnd + 1));
  std::vector<PositionRange> ranges = reader.ranges();
  // Having no ranges is allowed: "12 " is a pointer, and it later resolves to an empty string
  // rather than to nullopt.
  if (!reader.rest().empty()) return std::nullopt;
  // Base 10 is given because GMP's default base takes a leading 0 as octal: "010" must mean ten,
  // not eight.
  return ReferencePointer{mpz_class(std::string(text.substr(0, numberEnd)), 10), std::move(ranges)};
}

namespace {

// The non-empty ranges in ascending order, overlapping or touching ones merged.
std::vector<PositionRange> mergedRanges(std::vector<PositionRange> ranges) {
  std::erase_if(ranges, [](const PositionRange& range) { return range.first > range.last; });
  std::sort(ranges.begin(), ranges.end(),
            [](const PositionRange& a, const PositionRange& b) { return a.first < b.first; });
  std::vector<PositionRange> merged;
  for (const PositionRange& range : ranges) {
    // The list is sorted by first, so comparing with the last merged range is enough. "5-6,0-2,3"
    // sorts to 0-2, 3-3, 5-6: 3 touches 2 and gives 0-3, while 5 is beyond 3 + 1 and starts a new
    // range.
    if (!merged.empty() && range.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

[[noreturn]] void throwPastTheEnd(std::string_view pointer, const mpz_class& number, std::size_t length) {
  throw ReferencePointerError("the reference pointer `" + std::string(pointer) + "` points past the end of reference " +
                              number.get_str() + ", whose text has " + std::to_string(length) + " characters");
}

}  // namespace

std::optional<std::string> resolveReferencePointer(const References* references, std::string_view fieldText) {
  if (!references) return std::nullopt;
  const std::optional<ReferencePointer> pointer = referencePointerParser(fieldText);
  if (!pointer) return std::nullopt;
  const ReferenceText* reference = findReference(*references, pointer->referenceNumber);
  if (!reference) return std::nullopt;
  std::string selected;
  for (const PositionRange& range : mergedRanges(pointer->ranges)) {
    // This test has to come before the byteOf calls: it keeps the positions within the text, and
    // with last below length() the last + 1 cannot overflow.
    if (range.last >= reference->length()) throwPastTheEnd(fieldText, pointer->referenceNumber, reference->length());
    const std::size_t begin = reference->byteOf(range.first);
    // Positions count code points but append needs bytes, so both ends are converted. last + 1 may
    // equal length(), which stands for the end of the text.
    selected.append(reference->text(), begin, reference->byteOf(range.last + 1) - begin);
  }
  return selected;
}

// ---- words ----

std::vector<std::string_view> cutAtWordSeparators(std::string_view text) {
  std::vector<std::string_view> pieces;
  field_texts_detail::forEachSeparatedPiece(text, [&pieces](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

namespace {

// Up to this many texts a scan over the kept ones is cheaper than a hash set.
constexpr std::size_t kLinearScanLimit = 24;

template <typename Text>
void keepFirstOccurrencesOf(std::vector<Text>& texts) {
  std::size_t kept = 0;
  if (texts.size() <= kLinearScanLimit) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The kept texts fill the front, [0, kept), so the search covers just those and never meets
      // a moved-from string.
      if (std::find(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(kept), texts[i]) ==
          texts.begin() + static_cast<std::ptrdiff_t>(kept)) {
        // Skipping kept == i avoids moving a string onto itself, which could lose its content.
        if (kept != i) texts[kept] = std::move(texts[i]);
        ++kept;
      }
    }
  } else {
    // Views of views; copies of strings, which move within the list.
    std::unordered_set<std::conditional_t<std::is_same_v<Text, std::string_view>, std::string_view, std::string>> seen;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (seen.emplace(texts[i]).second) {
        if (kept != i) texts[kept] = std::move(texts[i]);
        ++kept;
      }
    }
  }
  texts.resize(kept);
}

}  // namespace

void keepFirstOccurrences(std::vector<std::string_view>& texts) { keepFirstOccurrencesOf(texts); }
void keepFirstOccurrences(std::vector<std::string>& texts) { keepFirstOccurrencesOf(texts); }

std::vector<std::string_view> fieldWords(std::optional<Tokenizer> tokenizer, std::string_view text,
                                         std::string& tokenized) {
  if (tokenizer) {
    tokenizeInto(tokenizer, text, tokenized);
    // From here on the words point into the caller's buffer, not into a local string, so they stay
    // valid after the return.
    text = tokenized;
  }
  std::vector<std::string_view> words;
  forEachFieldWord(tokenizer.has_value(), text, [&words](std::string_view word) { words.push_back(word); });
  keepFirstOccurrences(words);
  return words;
}

}  // namespace vantu
