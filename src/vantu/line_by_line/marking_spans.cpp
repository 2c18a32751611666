/*
 * Turns ranked features into a lookup of p-values and uses it to cut item texts into marked and
 * unmarked words. featurePValueMapOf builds the map; a SpanCutting based on it passes each text
 * through the feature extraction and makes spans of the factors that come back. The list for those
 * factors belongs to the caller and is refilled for each text.
 */
#include "vantu/line_by_line/marking_spans.hpp"

namespace vantu {

namespace {

// The word of a word atom, or nothing.
const std::string* wordOf(const SimpleFactor& factor) {
  const auto* atomic = std::get_if<SimpleAtomicFactor>(&factor);
  if (!atomic) return nullptr;
  const auto* text = std::get_if<TextFactor>(&atomic->atom);
  return text ? &text->word : nullptr;
}

// Only an existential factor wraps a simple one that may hold a word; for the other kinds the null
// result makes spanOf return no span.
const std::string* wordOf(const FieldFactor& factor) {
  const auto* existential = std::get_if<SimpleExistentialFactor>(&factor);
  return existential ? wordOf(existential->factor) : nullptr;
}

// Only word factors show, so only they are made.
FactorExtraction wordCutting(const FactorExtraction& runExtraction) {
  // The options are copied, so switching kinds of features off here leaves the run's own
  // extraction, which the feature filter uses, as it was.
  FactorExtraction extraction{runExtraction.tokenizer, runExtraction.options, nullptr, runExtraction.inputHeader};
  extraction.options.wordShapes = false;
  extraction.options.bigrams = false;
  extraction.options.numericalFeatures = false;
  return extraction;
}

}  // namespace

std::optional<std::pair<PeggedExistentialFactor, double>> markableFactorOfPair(const FeatureWithPValue& feature) {
  const auto* unary = std::get_if<UnaryFeature>(&feature.feature);
  // A word shape is an atom too, so its key enters the map, but it marks nothing because spanOf
  // considers words alone.
  if (!unary || !std::holds_alternative<SimpleAtomicFactor>(unary->factor.factor)) return std::nullopt;
  return std::pair{unary->factor, feature.pValue};
}

FeaturePValueMap featurePValueMapOf(const std::vector<FeatureWithPValue>& worstFeatures) {
  std::vector<std::pair<PeggedExistentialFactor, double>> markable;
  for (const FeatureWithPValue& feature : worstFeatures) {
    if (auto pair = markableFactorOfPair(feature)) markable.push_back(std::move(*pair));
  }
  return featureMapFromList(std::move(markable));
}

SpanCutting::SpanCutting(const FeaturePValueMap& map, const FactorExtraction& runExtraction)
    : map_(map), extraction_(wordCutting(runExtraction)) {
  for (const auto& [key, pValue] : map_) {
    if (const std::string* word = wordOf(key.factor)) markedWords_.insert(*word);
  }
  // The header's names are read at their first use: before threads share them.
  if (extraction_.inputHeader) extraction_.inputHeader->columnNames();
}

std::optional<LineSpan> SpanCutting::spanOf(const PeggedFactor& factor) const {
  const std::string* word = wordOf(factor.factor);
  if (!word) return std::nullopt;
  // A quick test that ignores the namespace. If the only key for "the" belongs to the output,
  // "the" in the input passes this test, then misses in the map and stays unmarked.
  if (markedWords_.contains(*word)) {
    if (const std::optional<double> pValue = featurePValueOf(map_, factor)) return MarkedSpan{*pValue, *word};
  }
  return UnmarkedSpan{*word};
}

void SpanCutting::appendSpans(std::vector<PeggedFactor>& factors, std::vector<LineSpan>& spans) const {
  for (const PeggedFactor& factor : factors) {
    if (std::optional<LineSpan> span = spanOf(factor)) spans.push_back(std::move(*span));
  }
  factors.clear();
}

void SpanCutting::appendFieldSpans(std::string_view namespaceText, std::string_view text,
                                   std::vector<PeggedFactor>& scratch, std::vector<LineSpan>& spans) const {
  // Whatever the caller left in the list would otherwise become spans of this text.
  scratch.clear();
  appendFieldTextFactors(extraction_, FeatureNamespace{std::string(namespaceText)}, text, scratch);
  appendSpans(scratch, spans);
}

void SpanCutting::appendInputSpans(std::string_view input, std::vector<PeggedFactor>& scratch,
                                   std::vector<LineSpan>& spans) const {
  scratch.clear();
  appendTabbedInputFactors(extraction_, inNamespaceText, input, scratch);
  appendSpans(scratch, spans);
}

void SpanCutting::cut(const LineRecordView& item, std::vector<PeggedFactor>& scratch, SpanLineRecord& record) const {
  // The append methods only add, so without the clearing the spans of the previous item would open
  // this row.
  record.inputSpans.clear();
  record.expectedSpans.clear();
  record.outputSpans.clear();
  // One scratch list can serve the three texts in turn because appendSpans empties it after each.
  appendInputSpans(item.input, scratch, record.inputSpans);
  appendFieldSpans(expNamespaceText, item.expected, scratch, record.expectedSpans);
  appendFieldSpans(outNamespaceText, item.output, scratch, record.outputSpans);
  record.score = item.score;
}

}  // namespace vantu
