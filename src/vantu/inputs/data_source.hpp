#pragma once

// The records that say where the data of one evaluation come from, and the feature filter
// that restricts an evaluation to the items showing given features.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// The preprocessing applied to the text of every input, expected and output item: its
// steps in order; without a step every text stays as it is. A step writes what it makes
// of a text over `out`, reusing its room. A text goes through the steps between the
// caller's buffer and one of the thread's, so that line after line preprocessed into a
// buffer kept from line to line costs no allocation once the buffers have grown. The
// steps may run on several threads at once.
class TextPreprocessing {
 public:
  // Writes the text preprocessed over `out`, which the text never lies in.
  using Step = std::function<void(std::string_view text, std::string& out)>;

  TextPreprocessing() = default;
  explicit TextPreprocessing(Step step);

  // `first`, then the steps of this preprocessing.
  TextPreprocessing after(Step first) const;

  bool leavesTextsUnchanged() const { return steps_.empty(); }

  // The text preprocessed, written over `out`; the text must not lie in `out`.
  void apply(std::string_view text, std::string& out) const;
  // The text preprocessed, in a new string.
  std::string operator()(std::string_view text) const;

 private:
  std::vector<Step> steps_;
};

// Whether the preprocessing gives every text as it is: it has no step.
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
