#pragma once

// The records that say where the data of one evaluation come from, and the feature filter
// that restricts an evaluation to the items showing given features.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "data/sources/header.hpp"
#include "data/sources/smart_source.hpp"
#include "vantu/inputs/selector.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"

namespace vantu {

// Every line passes.
struct NoFilter {};
// A line passes when its features include every text of `filterFeatures`;
// `filterInHeader` names the columns of the input line in the features.
struct FilterByFeatures {
  std::optional<TabularHeader> filterInHeader;
  std::set<std::string> filterFeatures;
};
using Filter = std::variant<NoFilter, FilterByFeatures>;

// The preprocessing applied to the text of every input, expected and output item.
using TextPreprocessing = std::function<std::string(const std::string&)>;

// The preprocessing that gives every text as it is.
std::string unchangedText(const std::string& text);
// Whether the preprocessing gives every text as it is: none, or unchangedText.
bool leavesTextsUnchanged(const TextPreprocessing& preprocess);

// What all outputs of one test set share.
struct ChallengeDataSource {
  SmartSourceSpec challengeDataSourceInput;  // NoSource when nothing needs the input
  SmartSourceSpec challengeDataSourceExpected;
  std::optional<Selector> challengeDataSourceSelector;
  TextPreprocessing challengeDataSourcePreprocess;
  Filter challengeDataSourceFilter;
  std::optional<TabularHeader> challengeDataSourceInHeader;
  std::optional<TabularHeader> challengeDataSourceOutHeader;
  bool challengeDataSourceShowPreprocessed = false;
};

// One output file to evaluate with the test set it belongs to.
struct DataSource {
  ChallengeDataSource dataSourceChallengeData;
  SmartSourceSpec dataSourceOut;
};

// The feature text of a feature-filter operation's text: "[" becomes "<", "]" becomes ">"
// (in[2]:foo gives in<2>:foo).
std::string filterFeatureText(const std::string& operationText);

// The filter of the texts of a scheme's feature-filter operations, in scheme order:
// NoFilter when there are none, otherwise FilterByFeatures with the input header and the
// set of their feature texts.
Filter filterFromFeatureFilterTexts(const std::optional<TabularHeader>& inHeader,
                                    const std::vector<std::string>& operationTexts);

// Whether the scheme has a FeatureFilter operation, in any position.
bool hasFeatureFilter(const EvaluationScheme& scheme);

// The filter of the scheme's FeatureFilter operations with the input header; NoFilter
// when it has none.
Filter filterForScheme(const std::optional<TabularHeader>& inHeader, const EvaluationScheme& scheme);

// The feature texts of one line: "exp:W" for every word of the expected text, "in<C>:W"
// for every word of input column C (named by the header, or numbered from 1 without one;
// columns or names beyond the shorter of the two give none), "out:W" for the output. An
// item's text is a raw target's text or the selected texts joined with TAB; Wrong and
// Done items give none. Words are the runs of characters other than SPACE, TAB and ":".
std::set<std::string> lineFeatures(const std::optional<TabularHeader>& inHeader,
                                   const TargetRecord& record);

// Whether the line shows every feature of the filter (always for NoFilter).
bool passesFilter(const Filter& filter, const TargetRecord& record);

}  // namespace vantu
