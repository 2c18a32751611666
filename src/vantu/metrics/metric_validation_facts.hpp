#pragma once

// What challenge validation asks of a metric: which files of a test directory must keep a
// fixed number of columns, the output line that scores best against an expected line, and
// the best value the metric can reach. The facts are columns of the metric table; Mean
// answers as its inner metric does, at any depth.

#include <stdexcept>
#include <string>
#include <string_view>

#include "vantu/metrics/metric_table.hpp"

namespace vantu {

struct Metric;

// Whether every line of the expected file must have the same number of columns.
bool expectedHasFixedColumns(const Metric& metric);

// Whether every line of the input file must have the same number of columns.
bool inputHasFixedColumns(const Metric& metric);

// How the best output line is made from an expected line.
BestOutputLineRule bestOutputLineRule(const Metric& metric);

// An expected line that cannot be turned into a best output line (a ClippEU line that
// is not wholly made of blank-separated clipping specifications).
class UnreadableExpectedLine : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends to `out` the best output line for `expectedLine` under `rule`. Throws
// UnreadableExpectedLine for an unreadable ClippEU line.
void appendBestOutputLine(BestOutputLineRule rule, std::string_view expectedLine, std::string& out);

// The output line that must get the best possible score against `expectedLine`.
std::string bestOutputLineForExpected(const Metric& metric, std::string_view expectedLine);

// 0 where lower is better, 1 where higher is better.
double bestPossibleValue(const Metric& metric);

}  // namespace vantu
