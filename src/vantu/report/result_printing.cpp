/*
 * Chooses a layout from the number of outputs and metrics and writes it line by line to the given
 * stream. One output gives a bare value or cross tables, while several give a table whose leading
 * columns depend on whether a file name carried parameters. Rows are built as lists of cells and
 * joined by tabs at the end, so an empty cell still holds its column. Scheme names are computed
 * late, and the paths that print no label avoid asking for them.
 */
#include "vantu/report/result_printing.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "support/fatal.hpp"
#include "support/paths.hpp"
#include "vantu/report/formatting.hpp"
#include "vantu/report/output_file_params.hpp"

namespace vantu {
namespace {

std::string joinedByTabs(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += '\t';
    line += cells[i];
  }
  return line;
}

void printLine(std::ostream& out, const std::string& line) { out << line << '\n'; }

// Adds one cell per result, in the order given. Nothing here checks the number against the header,
// so results must come in scheme order for the columns to match.
void appendValueCells(std::vector<std::string>& cells, const FormattingOptions& formatting,
                      const std::vector<MetricResult>& results) {
  for (const MetricResult& result : results) cells.push_back(formatMetricValue(formatting, result));
}

void showCrossTables(std::ostream& out, const ResultPrintingSpec& spec,
                     const std::vector<MetricResult>& results) {
  std::map<std::string, MetricResult> values;  // a repeated name keeps its later result
  const std::vector<std::string>& names = spec.schemeNames.all();
  // Pairing stops at the shorter list, so neither is indexed past its end.
  const std::size_t paired = std::min(names.size(), results.size());
  for (std::size_t i = 0; i < paired; ++i) values.insert_or_assign(names[i], results[i]);

  const ValueWriter<MetricResult> show = [](const MetricResult& result) {
    return showMetricResult(result);
  };
  // The map is sorted by name and has lost the scheme order, so `names` is passed along with it.
  const auto tables = splitIntoTablesWithValues(show, "metric", "value", values, names);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i > 0) out << '\n';
    for (const std::string& line : formatCrossTable(spec.formatting, tables[i])) printLine(out, line);
  }
}

}  // namespace

// `count_` is declared before `names_` and so is initialised first, reading the size before the
// vector is moved from.
SchemeNames::SchemeNames(std::vector<std::string> names) : count_(names.size()), names_(std::move(names)) {}

SchemeNames::SchemeNames(std::size_t count, std::function<std::string(std::size_t)> nameOf)
    : count_(count), nameOf_(std::move(nameOf)) {}

// Computes the names on the first call and keeps them, so the returned reference stays good for
// later calls. The names are gathered in a local vector: if nameOf_ throws, the members are
// unchanged and the next call tries again. That first call writes to mutable members despite the
// const, without any locking.
const std::vector<std::string>& SchemeNames::all() const {
  if (nameOf_) {
    std::vector<std::string> names;
    names.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) names.push_back(nameOf_(i));
    names_ = std::move(names);
    nameOf_ = nullptr;
  }
  return names_;
}

int showTheResult(std::ostream& out, std::ostream& err, const ResultPrintingSpec& spec,
                  const EvaluatedResults& results) {
  if (results.empty()) throw std::runtime_error("no output given");
  if (results.size() == 1) return showSingleOutput(out, err, spec, results.front().second);
  showOutputsTable(out, spec, results);
  return 0;
}

int showSingleOutput(std::ostream& out, std::ostream& err, const ResultPrintingSpec& spec,
                     const std::vector<MetricResult>& results) {
  if (results.empty()) {
    err << "no metric given, use --metric option\n";
    return 1;
  }
  if (results.size() == 1) {
    // A lone value is printed without a label, so a scheme whose name cannot be computed does not
    // matter here.
    printLine(out, formatMetricValue(spec.formatting, results.front()));
  } else {
    showCrossTables(out, spec, results);
  }
  return 0;
}

// Makes two passes, because the header and each row need the union of parameter names over all
// outputs. With out-a=1.tsv, out-b=2.tsv and one metric, the columns are a, b and the metric; the
// first row leaves b empty and the second leaves a empty.
void showOutputsTable(std::ostream& out, const ResultPrintingSpec& spec, const EvaluatedResults& results) {
  std::vector<OutputFileParsed> parsed;
  std::set<std::string> parameterNames;  // byte order of UTF-8 is code-point order
  for (const auto& [source, metricResults] : results) {
    parsed.push_back(parseParamsFromSourceSpec(source));
    for (const auto& [name, value] : parsed.back().outputParams) parameterNames.insert(name);
  }
  // Without a metric there is no value to show, parameters or not.
  if (spec.schemeNames.empty()) throw std::runtime_error("no metric given");
  const bool byParameters = !parameterNames.empty();

  // With one metric and no parameters the header is left out, and the scheme names are never
  // computed.
  if (byParameters || spec.schemeNames.size() >= 2) {
    std::vector<std::string> header;
    if (byParameters) header.assign(parameterNames.begin(), parameterNames.end());
    else header.push_back("File name");
    const std::vector<std::string>& names = spec.schemeNames.all();
    header.insert(header.end(), names.begin(), names.end());
    printLine(out, joinedByTabs(header));
  }

  for (std::size_t i = 0; i < results.size(); ++i) {
    std::vector<std::string> cells;
    if (byParameters) {
      // `parsed` was filled in the order of `results`, so the index i fits both.
      const auto& params = parsed[i].outputParams;
      for (const std::string& name : parameterNames) {
        const auto found = params.find(name);
        cells.push_back(found == params.end() ? std::string() : found->second);
      }
    } else {
      cells.push_back(formatOutputName(results[i].first));
    }
    appendValueCells(cells, spec.formatting, results[i].second);
    printLine(out, joinedByTabs(cells));
  }
}

std::vector<std::string> formatCrossTable(const FormattingOptions& formatting,
                                          const TableWithValues<MetricResult>& table) {
  std::vector<std::string> lines;
  if (table.header.size() != 2) lines.push_back(joinedByTabs(table.header));
  for (const auto& [label, results] : table.rows) {
    std::vector<std::string> cells{label};
    appendValueCells(cells, formatting, results);
    lines.push_back(joinedByTabs(cells));
  }
  return lines;
}

// Cuts at the first dot even between digits, unlike the parameter parsing: "run0.5.tsv" gives
// "run0" here. A name without a dot is kept whole, since substr clamps npos. Callers must not pass
// a git source or NoSource.
std::string formatOutputName(const SmartSourceSpec& source) {
  if (const auto* file = std::get_if<FilePathSpec>(&source)) {
    const std::string_view name = support::lastPathComponent(file->path);
    return std::string(name.substr(0, name.find('.')));
  }
  if (std::holds_alternative<GitSpec>(source)) {
    support::fatal("a git source is never an evaluated output");
  }
  if (std::holds_alternative<NoSource>(source)) {
    support::fatal("an evaluated output always has a source");
  }
  // Stdin, Http and Https: their text form, with credentials hidden.
  return showSmartSourceSpec(source);
}

}  // namespace vantu
