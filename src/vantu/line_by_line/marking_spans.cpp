#include "vantu/line_by_line/marking_spans.hpp"

#include <string>

#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

// The word of a word factor, or nothing.
const std::string* wordOf(const FieldFactor& factor) {
  const auto* existential = std::get_if<SimpleExistentialFactor>(&factor);
  if (!existential) return nullptr;
  const auto* atomic = std::get_if<SimpleAtomicFactor>(&existential->factor);
  if (!atomic) return nullptr;
  const auto* text = std::get_if<TextFactor>(&atomic->atom);
  return text ? &text->word : nullptr;
}

std::vector<LineSpan> spansOfFactors(const FeaturePValueMap& map, const std::vector<PeggedFactor>& factors) {
  std::vector<LineSpan> spans;
  spans.reserve(factors.size());
  for (const PeggedFactor& factor : factors) {
    if (std::optional<LineSpan> span = spanOfPeggedFactor(map, factor)) spans.push_back(std::move(*span));
  }
  return spans;
}

}  // namespace

std::optional<std::pair<PeggedExistentialFactor, double>> markableFactorOfPair(const FeatureWithPValue& feature) {
  const auto* unary = std::get_if<UnaryFeature>(&feature.feature);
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

std::optional<double> lookupFactorPValue(const FeaturePValueMap& map, const PeggedFactor& factor) {
  return featurePValueOf(map, factor);
}

std::optional<LineSpan> spanOfPeggedFactor(const FeaturePValueMap& map, const PeggedFactor& factor) {
  const std::string* word = wordOf(factor.factor);
  if (!word) return std::nullopt;
  if (const std::optional<double> pValue = lookupFactorPValue(map, factor)) return MarkedSpan{*pValue, *word};
  return UnmarkedSpan{*word};
}

FactorExtraction spanExtraction(const FactorExtraction& runExtraction) {
  FactorExtraction extraction{runExtraction.tokenizer, runExtraction.options, nullptr, runExtraction.inputHeader};
  extraction.options.wordShapes = false;
  extraction.options.bigrams = false;
  extraction.options.numericalFeatures = false;
  return extraction;
}

std::vector<LineSpan> fieldSpans(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                 std::string_view namespaceText, std::string_view text) {
  const FactorNamespace ns = FeatureNamespace{std::string(namespaceText)};
  return spansOfFactors(map, fieldTextFactors(extraction, ns, text));
}

std::vector<LineSpan> inputSpans(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                 std::string_view input) {
  return spansOfFactors(map, tabbedInputFactors(extraction, inNamespaceText, input));
}

SpanLineRecord spanLineRecordOf(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                const LineRecordView& record) {
  return SpanLineRecord{inputSpans(map, extraction, record.input),
                        fieldSpans(map, extraction, expNamespaceText, record.expected),
                        fieldSpans(map, extraction, outNamespaceText, record.output), record.score};
}

}  // namespace vantu
