#pragma once

// The spans of a marked row: the three texts of a scored item cut into their distinct
// words exactly as the feature extraction cuts them (so that a word carries the feature
// the ranking counted for it), each word marked with the p-value of its word feature
// when that feature is among the worst ones.

#include <optional>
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

// The p-value stored under (namespace, factor), or nothing.
std::optional<double> lookupFactorPValue(const FeaturePValueMap& map, const PeggedFactor& factor);

// The span of a word factor: marked with its p-value when the map holds it, unmarked
// otherwise. Any other factor (a shape, a bigram, a number) gives none, whatever the map
// holds.
std::optional<LineSpan> spanOfPeggedFactor(const FeaturePValueMap& map, const PeggedFactor& factor);

// How the texts of every item are cut: the run's tokenizer and input header; no
// references are resolved, and only the word factors are made, as no other factor shows.
FactorExtraction spanExtraction(const FactorExtraction& runExtraction);

// The spans of an expected or output text under the plain namespace `namespaceText`, one
// per distinct word in the order of first occurrence.
std::vector<LineSpan> fieldSpans(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                 std::string_view namespaceText, std::string_view text);

// The spans of a TAB-separated input line, column after column, each column's words
// looked up under its own column of "in" (numbered from 1, or named by the header;
// columns beyond the header's names give none).
std::vector<LineSpan> inputSpans(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                 std::string_view input);

// The spans of the item's three texts and its score.
SpanLineRecord spanLineRecordOf(const FeaturePValueMap& map, const FactorExtraction& extraction,
                                const LineRecordView& record);

}  // namespace vantu
