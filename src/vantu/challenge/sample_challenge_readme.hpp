#pragma once

// The README.md of a new sample challenge: one fixed text per kind of metric (a title, a
// description of the toy task and a list of the challenge's parts), in which only the
// test name varies.

#include <string>
#include <string_view>


namespace vantu {

struct Metric;

// The README of the sample challenge of a metric whose test directory is `testName`.
// Never fails; the metric's parameters play no part, Mean takes the text of its inner
// metric.
std::string readmeContents(const Metric& metric, std::string_view testName);

// The list of the parts of a challenge that ends most READMEs.
std::string directoryStructureText(std::string_view testName);

}  // namespace vantu
