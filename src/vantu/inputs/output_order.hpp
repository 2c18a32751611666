#pragma once

// The evaluation core's small decisions: the missing-path errors, the natural order of
// outputs, the data format of a source, the main evaluation scheme, the application of
// an evaluation scheme to a data source, item counting and single-run values.
// Collecting the data sources of a specification is in vantu/data_source_collection.hpp.

#include <compare>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/sources/header.hpp"
#include "data/sources/smart_source.hpp"
#include "vantu/results.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/inputs/selector.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

// --- Missing-path errors -------------------------------------------------------------
// Each throws VantuException with its case and the path unchanged; the message is the
// case's sentence, ": " and the path between backquotes.

[[noreturn]] void throwNoInputFile(const std::string& path);
[[noreturn]] void throwNoOutFile(const std::string& path);
[[noreturn]] void throwNoOutDirectory(const std::string& path);
[[noreturn]] void throwNoOutTestDirectory(const std::string& path);
[[noreturn]] void throwNoExpectedFile(const std::string& path);
[[noreturn]] void throwNoExpectedDirectory(const std::string& path);
[[noreturn]] void throwNoExpectedTestDirectory(const std::string& path);
[[noreturn]] void throwNoHeaderFile(const std::string& path);

// "The output file is empty": thrown by the evaluation of an output file of size 0.
const VantuException& emptyOutputException();
// "Multiple outputs are not possible in this mode, ...": thrown by the commands that
// work on exactly one output when they got none or several.
const VantuException& unexpectedMultipleOutputsException();

// --- Order of outputs ----------------------------------------------------------------

// Natural (number-aware) order of two texts, characters compared by code point (no case
// folding). Runs of digits that do not begin with "0" compare as numbers (the longer run
// is greater; equal lengths compare by their first differing digit). Where a run begins
// with "0" in either text, digits compare one by one from the left, the first difference
// deciding; a run that ends there is less than one that goes on.
std::strong_ordering naturalOrder(std::string_view a, std::string_view b);

// An output's source with the results computed for it.
using OutputResults = std::pair<SmartSourceSpec, std::vector<MetricOutput>>;

// The natural order of the text forms (showSmartSourceSpec) of the two sources; the
// results play no part.
std::strong_ordering compareOutputsNaturally(const OutputResults& a, const OutputResults& b);

// --- Labels of an output item --------------------------------------------------------

// A raw item: its words with probabilities (a bare word has probability 1.0), keeping
// the words whose probability is at least 0.5, in order. Selected JSON texts: the texts
// themselves, unchanged.
std::vector<std::string> outputItemLabels(const ItemTarget& target);

// --- Data format of a source ---------------------------------------------------------

// Jsonl when the name, with one trailing ".gz", ".xz" or ".bz2" removed, has the
// extension ".jsonl" (case-sensitive; a "?query" belongs to the extension); else Tsv.
DataFormat dataFormatFromPath(std::string_view path);

// Standard input and NoSource: Tsv; files and addresses by their text (dataFormatFromPath).
// GitSpec is never produced and is a fatal program error here.
DataFormat getDataFormat(const SmartSourceSpec& source);

// --- Main evaluation scheme ----------------------------------------------------------

// The first scheme of the specification; throws std::runtime_error "no metric given"
// when there is none.
EvaluationScheme mainEvaluationScheme(const VantuSpecification& specification);
// The metric of the main evaluation scheme; the same failure.
Metric mainMetric(const VantuSpecification& specification);

// --- Evaluation scheme applied to a data source --------------------------------------

// Whether the scheme has a FeatureFilter operation, in any position.
bool hasFeatureFilter(const EvaluationScheme& scheme);

// The filter of the scheme's FeatureFilter operations with the input header; NoFilter
// when it has none.
Filter filterForScheme(const std::optional<TabularHeader>& inHeader, const EvaluationScheme& scheme);

// The data source whose preprocessing first applies the scheme's operations, then the
// previous preprocessing, and whose filter is the scheme's (replacing the previous one).
// Everything else is unchanged. Touches no file.
DataSource applySchemeToDataSource(const EvaluationScheme& scheme, const DataSource& dataSource);

// Whether the line-by-line commands preprocess the expected and output texts of an item
// for this metric (Mean: as its inner metric).
bool isPreprocessable(const Metric& metric);

// The graph of a metric without a calibration graph: none, whatever the argument.
template <typename T>
std::optional<GraphSeries> noGraph(const T&) {
  return std::nullopt;
}

// --- Lines of the input, expected and output sources in step ------------------------

// The input, expected and output lines of one step, exactly as the line streams give
// them: `Got` of a line, or `Done` where that source has run out (never `Wrong`).
struct RawLineRecord {
  SourceItem<std::string> input;
  SourceItem<std::string> expected;
  SourceItem<std::string> output;
};

class RawLineRecordStream {
 public:
  virtual ~RawLineRecordStream() = default;
  // The next record, or nothing after the last one.
  virtual std::optional<RawLineRecord> next() = 0;
};

// The records of the line-by-line commands. Each step reads the next line of the input,
// then of the expected, then of the output source (so they open in that order at the
// first step); a step where all three have a line passes only when the filter accepts
// the raw lines (no selection, no preprocessing), and is dropped without a trace
// otherwise. The step in which a source runs out is the last record, never filtered, with
// `Done` for every source that ran out; nothing more is read after it. Of the line
// sources only the line streams are used; nothing is opened before the first `next()`.
std::unique_ptr<RawLineRecordStream> itemsFromLineSource(const Filter& filter, const LineSource& input,
                                                         const LineSource& expected,
                                                         const LineSource& output);

// --- Item count and single-run value -------------------------------------------------

// Counts the items it consumes; their contents play no part.
class CountItemsSink {
 public:
  template <typename T>
  void consume(const T&) {
    ++count_;
  }
  std::uint64_t finish() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

// The value of the output's SimpleRun result (the graph is ignored). A BootstrapResampling
// result is a program fault (std::logic_error).
MetricValue metricOutputValue(const MetricOutput& output);

}  // namespace vantu
