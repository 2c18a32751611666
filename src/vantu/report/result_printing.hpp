#pragma once

// Printing the results of a plain evaluation: a single value; cross tables of the
// metrics of one output; or one tab-separated row per output, led by the parameters in
// the output file names or else by the output's name. Every value is written by
// formatMetricValue under the specification's formatting options.

#include <cstddef>
#include <functional>
#include <initializer_list>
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

// The names of the evaluation schemes of a run (evaluationSchemeName, in scheme order).
// Naming a scheme can fail (an unreadable priority), so the names are computed only when
// a label is printed: when they are first asked for.
class SchemeNames {
 public:
  SchemeNames() : SchemeNames(std::vector<std::string>{}) {}
  SchemeNames(std::initializer_list<std::string> names) : SchemeNames(std::vector<std::string>(names)) {}
  explicit SchemeNames(std::vector<std::string> names);
  // `count` names, the name of scheme i being nameOf(i).
  SchemeNames(std::size_t count, std::function<std::string(std::size_t)> nameOf);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const std::vector<std::string>& all() const;

 private:
  std::size_t count_;
  mutable std::function<std::string(std::size_t)> nameOf_;  // none once the names are there
  mutable std::vector<std::string> names_;
};

// What the printing needs of the specification: the names of its evaluation schemes and
// its formatting options.
struct ResultPrintingSpec {
  SchemeNames schemeNames;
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
