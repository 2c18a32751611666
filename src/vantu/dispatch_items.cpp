/*
 * Turns item targets into the forms that metrics work on, and combines per-item counts into
 * totals. A target is either raw text, which is still to be split or decoded, or a list of texts
 * already selected, which the word readers take unchanged. The character-match functions form a
 * chain: counts per item, their sum, then one F-measure from the totals.
 */
#include "vantu/dispatch_items.hpp"

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "support/utf8.hpp"
#include "vantu/precision_recall.hpp"
#include "vantu/prob_list.hpp"

namespace vantu {

namespace {

// The words of a text between runs of white space; no empty words.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    // decodeUtf8At moves `position` past the character, which is what advances the loop; `start`
    // keeps where the character began.
    const char32_t c = support::decodeUtf8At(text, position);
    if (support::isWordSeparatorSpace(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
    } else {
      // The original bytes are copied instead of encoding the decoded character again. For "ab  c"
      // the words are "ab" and "c": the second space finds an empty word and adds nothing.
      word.append(text, start, position - start);
    }
  }
  // The last word has no separator after it when the text does not end in white space.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A raw target through `ofText`, selected texts as they are.
template <typename OfText>
std::vector<std::string> labelsOf(const ItemTarget& target, OfText ofText) {
  if (const auto* raw = std::get_if<RawItemTarget>(&target)) return ofText(raw->text);
  return std::get<PartiallyParsedItemTarget>(target).texts;
}

}  // namespace

ReadResult<std::vector<std::string>> itemTargetAsWords(const ItemTarget& target) {
  return labelsOf(target, wordsOf);
}

ReadResult<std::vector<std::string>> itemTargetAsLikelyWords(const ItemTarget& target) {
  return labelsOf(target, [](const std::string& text) { return likelyWords(parseWordsWithProbs(text)); });
}

ReadResult<std::u32string> itemTargetAsString(const ItemTarget& target) {
  return support::decodeUtf8Lenient(itemTargetText(target));
}

ReadResult<std::string> itemTargetAsText(const ItemTarget& target) { return itemTargetText(target); }

void BleuStatisticsSink::consume(const BleuItemCounts& item) {
  // Adds position by position, so the sums of the whole pass are kept and no single item is.
  for (std::size_t k = 0; k < sums_.size(); ++k) sums_[k] += item[k];
}

CharMatchCounts charMatchCountsOfItem(std::uint32_t /*lineNumber*/, const std::u32string& input,
                                      const std::u32string& expected, const std::u32string& output) {
  // The items arrive decoded, while the counting works on UTF-8 text, so all three are encoded
  // again.
  return charMatchItemCounts(support::encodeUtf8(input), support::encodeUtf8(expected),
                             support::encodeUtf8(output));
}

CharMatchCounts addCharMatchCounts(const CharMatchCounts& a, const CharMatchCounts& b) {
  return CharMatchCounts{a.correct + b.correct, a.expected + b.expected, a.output + b.output};
}

double charMatchFMeasure(const CharMatchCounts& counts) {
  // A beta of 0.5 weighs precision above recall. It is applied to the summed counts, so long items
  // count for more than short ones.
  return fBetaFromCounts(0.5, counts.correct, counts.expected, counts.output);
}

void meanMetricError() {
  throw std::runtime_error("Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being");
}

}  // namespace vantu
