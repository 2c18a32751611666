#pragma once

// Printing the results of a plain evaluation: a single value; cross tables of the
// metrics of one output; or one tab-separated row per output, led by the parameters in
// the output file names or else by the output's name. Every value is written by
// formatMetricValue under the specification's formatting options.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "data/split_into_cross_tabs.hpp"
#include "vantu/results.hpp"

namespace vantu {

// One entry per evaluated output, in the evaluation's order: the output's source and one
// result per evaluation scheme, in the order of the schemes.
using EvaluatedResults = std::vector<std::pair<SmartSourceSpec, std::vector<MetricResult>>>;

// What the printing needs of the specification: the names of its evaluation schemes
// (evaluationSchemeName, in scheme order) and its formatting options.
struct ResultPrintingSpec {
  std::vector<std::string> schemeNames;
  FormattingOptions formatting;
};

// Prints the results on `out` and returns the exit code: 0, or 1 after writing
// "no metric given, use --metric option" on `err` for one output without results.
// Throws std::runtime_error "no output given" for no outputs, and "no metric given" for
// several outputs without schemes (before printing anything).
int showTheResult(std::ostream& out, std::ostream& err, const ResultPrintingSpec& spec,
                  const EvaluatedResults& results);

// The layouts of exactly one output; returns the exit code as showTheResult does.
int showSingleOutput(std::ostream& out, std::ostream& err, const ResultPrintingSpec& spec,
                     const std::vector<MetricResult>& results);

// The table of two or more outputs.
void showOutputsTable(std::ostream& out, const ResultPrintingSpec& spec, const EvaluatedResults& results);

// The lines of one table: the header joined by tabs (none for a two-entry header), then
// each row's label and its values.
std::vector<std::string> formatCrossTable(const FormattingOptions& formatting,
                                          const TableWithValues<MetricResult>& table);

// "Stdin"; a file's last path component cut before its first "."; "Http " or "Https "
// and the address as a quoted string, with any credentials in it shown as "***".
std::string formatOutputName(const SmartSourceSpec& source);

}  // namespace vantu
