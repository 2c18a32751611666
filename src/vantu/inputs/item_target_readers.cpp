#include "vantu/evaluation/dispatch_items.hpp"

#include <stdexcept>
#include <variant>

#include "support/utf8.hpp"
#include "vantu/evaluation/core.hpp"
#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/precision_recall.hpp"

namespace vantu {

ReadResult<std::vector<std::string>> itemTargetAsWords(const ItemTarget& target) {
  if (const auto* raw = std::get_if<RawItemTarget>(&target)) return parseTokens(raw->text);
  return std::get<PartiallyParsedItemTarget>(target).texts;
}

ReadResult<std::vector<std::string>> itemTargetAsLikelyWords(const ItemTarget& target) {
  return outputItemLabels(target);
}

ReadResult<std::u32string> itemTargetAsString(const ItemTarget& target) {
  return support::decodeUtf8Lenient(itemTargetText(target));
}

ReadResult<std::string> itemTargetAsText(const ItemTarget& target) { return itemTargetText(target); }

void BleuStatisticsSink::consume(const BleuItemCounts& item) {
  for (std::size_t k = 0; k < sums_.size(); ++k) sums_[k] += item[k];
}

CharMatchCounts charMatchCountsOfItem(std::uint32_t /*lineNumber*/, const std::u32string& input,
                                      const std::u32string& expected, const std::u32string& output) {
  return charMatchItemCounts(support::encodeUtf8(input), support::encodeUtf8(expected),
                             support::encodeUtf8(output));
}

CharMatchCounts addCharMatchCounts(const CharMatchCounts& a, const CharMatchCounts& b) {
  return CharMatchCounts{a.correct + b.correct, a.expected + b.expected, a.output + b.output};
}

double charMatchFMeasure(const CharMatchCounts& counts) {
  return fBetaFromCounts(0.5, counts.correct, counts.expected, counts.output);
}

void meanMetricError() {
  throw std::runtime_error("Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being");
}

}  // namespace vantu
