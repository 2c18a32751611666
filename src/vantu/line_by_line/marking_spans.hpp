#pragma once

// The spans of a marked row: the three texts of a scored item cut into their distinct
// words exactly as the feature extraction cuts them (so that a word carries the feature
// the ranking counted for it), each word marked with the p-value of its word feature
// when that feature is among the worst ones.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantu/features/factor_extraction.hpp"
#include "vantu/features/factors.hpp"
#include "vantu/features/p_value_map.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The key under which a worst feature marks words, with its p-value: only a unary
// feature of one atom (a word or a word shape) has one; bigram, Cartesian and numerical
// features have none.
std::optional<std::pair<PeggedExistentialFactor, double>> markableFactorOfPair(const FeatureWithPValue& feature);

// The map of the markable features of the list (the others are skipped).
FeaturePValueMap featurePValueMapOf(const std::vector<FeatureWithPValue>& worstFeatures);

// The cutting of the items of one run into spans, with the run's map, tokenizer and
// input header; no references are resolved. It holds no state between items, so that
// threads can share it, each with its own scratch list of factors.
class SpanCutting {
 public:
  // The map must outlive the cutting.
  SpanCutting(const FeaturePValueMap& map, const FactorExtraction& runExtraction);

  // The span of a word factor: marked with its p-value when the map holds it, unmarked
  // otherwise. Any other factor (a shape, a bigram, a number) gives none, whatever the
  // map holds.
  std::optional<LineSpan> spanOf(const PeggedFactor& factor) const;

  // Appends the spans of an expected or output text under the plain namespace
  // `namespaceText`, one per distinct word in the order of first occurrence.
  void appendFieldSpans(std::string_view namespaceText, std::string_view text, std::vector<PeggedFactor>& scratch,
                        std::vector<LineSpan>& spans) const;

  // Appends the spans of a TAB-separated input line, column after column, each column's
  // words looked up under its own column of "in" (numbered from 1, or named by the
  // header; columns beyond the header's names give none).
  void appendInputSpans(std::string_view input, std::vector<PeggedFactor>& scratch,
                        std::vector<LineSpan>& spans) const;

  // The spans of the item's three texts and its score, into `record` (its lists are
  // emptied first and their room reused).
  void cut(const LineRecordView& item, std::vector<PeggedFactor>& scratch, SpanLineRecord& record) const;

 private:
  void appendSpans(std::vector<PeggedFactor>& factors, std::vector<LineSpan>& spans) const;

  const FeaturePValueMap& map_;
  FactorExtraction extraction_;
  // The words of the map's keys: a word not among them is unmarked in every namespace.
  std::set<std::string, std::less<>> markedWords_;
};

}  // namespace vantu
