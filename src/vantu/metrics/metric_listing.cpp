/*
 * Builds the text of the metric listing and of the metric help from one shared list of evaluation
 * schemes. That list holds the available metrics without preprocessing, followed by a BLEU scheme
 * on lowercased text; it is built on first use and then reused. For the listing, each scheme
 * becomes an entry with its description, format, example table and value, or a notice when it has
 * no description. For the help, the schemes are joined on one line with short notes. The expected
 * side of the examples comes from a callback given by the caller.
 */
#include "vantu/metrics/metric_listing.hpp"

#include <cstdio>
#include <optional>
#include <variant>

#include "support/utf8.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/metric_descriptions.hpp"

// The address of the project's issue tracker, a setting of the build.
#ifndef VANTU_ISSUE_TRACKER_ADDRESS
#error "VANTU_ISSUE_TRACKER_ADDRESS must be defined by the build"
#endif

namespace vantu {

namespace {

constexpr std::string_view kNoDescriptionText =
    "THE METRIC HAS NO DESCRIPTION YET, PLEASE ADD AN ISSUE TO " VANTU_ISSUE_TRACKER_ADDRESS
    "\nIF YOU WANT TO HAVE IT DESCRIBED";

// Entries end without a line break, so these three leave two blank lines between neighbours.
constexpr std::string_view kEntrySeparator = "\n\n\n";
constexpr std::size_t kExpectedColumnWidth = 35;

// The betas under which every F-measure kind is listed.
constexpr double kListedBetas[] = {1.0, 2.0, 0.25};

// Sets the beta alone; other members, such as the matching specification of MultiLabelFMeasure,
// keep their defaults.
template <typename FMeasureKind>
void appendForListedBetas(std::vector<Metric>& metrics) {
  for (const double beta : kListedBetas) metrics.push_back(FMeasureKind{beta});
}

bool hasOperations(const EvaluationScheme& scheme) { return !scheme.operations().empty(); }

template <typename Operation>
bool isOperation(const PreprocessingOperation& operation) {
  return std::holds_alternative<Operation>(operation);
}

// The note of the --metric help for a scheme, if it has one.
std::optional<std::string_view> helpNote(const EvaluationScheme& scheme) {
  const Metric& metric = scheme.metric();
  const std::vector<PreprocessingOperation>& operations = scheme.operations();
  // The size test must come before the indexing. Only the types of the two operations are
  // compared, not the pattern of the regular expression.
  if (std::holds_alternative<BLEU>(metric) && operations.size() == 2 &&
      isOperation<LowerCasing>(operations[0]) && isOperation<RegexpMatch>(operations[1])) {
    return "BLEU on lowercased strings, only Latin characters and digits considered";
  }
  // The notes below belong to the bare metrics, so a scheme with other preprocessing gets none.
  if (!operations.empty()) return std::nullopt;
  if (std::holds_alternative<GLEU>(metric)) return "\"Google GLEU\" not the grammar correction metric";
  if (std::holds_alternative<CER>(metric)) return "Character-Error Rate";
  return std::nullopt;
}

// Pads by code points rather than bytes, so that non-ASCII text takes part in the alignment.
// "Expected output" has 15, so it gets 20 spaces and then the separating one. A left text of 35 or
// more gets just that one space; the width test also keeps the unsigned subtraction from wrapping.
std::string tableRow(std::string_view left, std::string_view right) {
  std::string row(left);
  const std::size_t width = support::codePointCount(left);
  if (width < kExpectedColumnWidth) row.append(kExpectedColumnWidth - width, ' ');
  row += ' ';
  row += right;
  row += '\n';
  return row;
}

std::string fourFractionalDigits(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

template <typename Item, typename Render>
std::string joined(const std::vector<Item>& items, std::string_view separator, Render render) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += render(items[i]);
  }
  return text;
}

}  // namespace

// The order here is the order of both the listing and the help.
const std::vector<Metric>& listOfAvailableMetrics() {
  static const std::vector<Metric> metrics = [] {
    std::vector<Metric> list{RMSE{},    MSE{},      MAE{},      SMAPE{},     Pearson{},
                             Spearman{}, Accuracy{}, LogLoss{}, Likelihood{}};
    appendForListedBetas<FMeasure>(list);
    appendForListedBetas<MacroFMeasure>(list);
    appendForListedBetas<MultiLabelFMeasure>(list);
    list.push_back(Mean{Metric{MultiLabelFMeasure{1.0}}});
    appendForListedBetas<ProbabilisticMultiLabelFMeasure>(list);
    list.insert(list.end(), {MultiLabelLikelihood{}, MAP{}, BLEU{}, GLEU{}, WER{}, CER{}, NMI{},
                             ClippEU{}, LogLossHashed{}, LikelihoodHashed{}, BIOF1{}, BIOF1Labels{},
                             TokenAccuracy{}, SegmentAccuracy{}});
    appendForListedBetas<SoftFMeasure>(list);
    appendForListedBetas<ProbabilisticSoftFMeasure>(list);
    appendForListedBetas<Soft2DFMeasure>(list);
    list.push_back(CharMatch{});
    return list;
  }();
  return metrics;
}

// Lowercasing has to run first because the pattern knows only lower-case letters: the "A" of "Ab"
// would not match it.
const EvaluationScheme& lowercaseBleuScheme() {
  static const EvaluationScheme scheme(
      BLEU{}, {LowerCasing{}, RegexpMatch{CompiledRegex::compile(R"(\s+|[a-z0-9]+)")}});
  return scheme;
}

const std::vector<EvaluationScheme>& listOfAvailableEvaluationSchemes() {
  static const std::vector<EvaluationScheme> schemes = [] {
    std::vector<EvaluationScheme> list;
    for (const Metric& metric : listOfAvailableMetrics()) list.emplace_back(metric, std::vector<PreprocessingOperation>{});
    list.push_back(lowercaseBleuScheme());
    return list;
  }();
  return schemes;
}

// Pairs lines by position and stops at the shorter text: three expected lines and two output lines
// give two rows.
std::string exampleTableRows(std::string_view expectedText, std::string_view sampleOutputText) {
  const std::vector<std::string_view> expected = support::splitLines(expectedText);
  const std::vector<std::string_view> output = support::splitLines(sampleOutputText);
  std::string rows;
  for (std::size_t i = 0; i < expected.size() && i < output.size(); ++i) {
    rows += tableRow(expected[i], output[i]);
  }
  return rows;
}

std::string describeEvaluationScheme(const EvaluationScheme& scheme,
                                     TestExpectedContents testExpectedContents) {
  const Metric& metric = scheme.metric();
  std::string entry = showSchemeParts(metric, scheme.operations()) + "\n";
  // A description covers the metric alone, so a scheme with preprocessing gets the notice even if
  // its metric is described.
  const std::optional<MetricDescription> description =
      hasOperations(scheme) ? std::nullopt : metricDescription(metric);
  if (!description) return entry + std::string(kNoDescriptionText);
  entry += description->description;
  entry += "\n";
  entry += description->formatDescription;
  entry += "\nExample\n";
  entry += tableRow("Expected output", "Sample output");
  // The callback is reached only for described metrics, so the early return above spares it the
  // others.
  entry += exampleTableRows(testExpectedContents(metric), description->sampleOutput);
  entry += "\nMetric value: ";
  entry += fourFractionalDigits(description->expectedScore);
  entry += scoreExplanation(*description);
  return entry;
}

std::string metricListingText(TestExpectedContents testExpectedContents) {
  return joined(listOfAvailableEvaluationSchemes(), kEntrySeparator,
                [testExpectedContents](const EvaluationScheme& scheme) {
                  return describeEvaluationScheme(scheme, testExpectedContents);
                });
}

std::string helpExampleEntry(const EvaluationScheme& scheme) {
  std::string entry = showEvaluationScheme(scheme);
  if (const std::optional<std::string_view> note = helpNote(scheme)) {
    entry += " (";
    entry += *note;
    entry += ")";
  }
  return entry;
}

std::string metricHelpExamples() {
  static const std::string examples =
      joined(listOfAvailableEvaluationSchemes(), ", ", helpExampleEntry);
  return examples;
}

}  // namespace vantu
