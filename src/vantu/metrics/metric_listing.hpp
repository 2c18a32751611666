#pragma once

// The two texts through which a user learns which metrics exist: the listing that
// --list-metrics prints and the examples in the help of --metric. Both are built from one
// fixed list of evaluation schemes: every listed metric without operations, then BLEU on
// lower-cased Latin letters and digits.

#include <string>
#include <string_view>
#include <vector>

#include "vantu/metrics/evaluation_scheme.hpp"

namespace vantu {

struct Metric;

// The expected lines of the test set of a metric's sample challenge, which the worked
// examples of the listing show beside their sample output.
using TestExpectedContents = std::string_view (*)(const Metric& metric);

// The metrics of the listing, in its order.
const std::vector<Metric>& listOfAvailableMetrics();

// BLEU with the operations l and m<\s+|[a-z0-9]+>.
const EvaluationScheme& lowercaseBleuScheme();

// listOfAvailableMetrics as schemes without operations, then lowercaseBleuScheme.
const std::vector<EvaluationScheme>& listOfAvailableEvaluationSchemes();

// The entry of one scheme: its text and either the description with a worked example
// (a described metric without operations) or the note that there is no description yet.
std::string describeEvaluationScheme(const EvaluationScheme& scheme,
                                     TestExpectedContents testExpectedContents);

// The entries of every listed scheme separated by two empty lines.
std::string metricListingText(TestExpectedContents testExpectedContents);

// The rows of a worked example: the expected lines and the sample-output lines paired by
// position (lines without a partner dropped), the expected line padded to 35 characters.
std::string exampleTableRows(std::string_view expectedText, std::string_view sampleOutputText);

// The text of a scheme followed by its note in parentheses, if it has one.
std::string helpExampleEntry(const EvaluationScheme& scheme);

// helpExampleEntry of every listed scheme, joined by ", ".
std::string metricHelpExamples();

}  // namespace vantu
