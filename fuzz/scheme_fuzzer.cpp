// Metrics and evaluation schemes: the first line is a --metric value (braces expanded,
// as the option reads it), the second a line of text. Every scheme is read, printed,
// named and applied to the text; a printed scheme must read back and print the same
// again (compared as texts: F with a beta of NaN reads back as itself, yet unequal).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "data/cartesian_strings.hpp"
#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/metrics/log_loss_hashed.hpp"
#include "vantu/metrics/metric.hpp"

namespace {

using namespace vantu;

constexpr std::size_t kMostExpansions = 64;

// Substitutions of an empty pattern multiply a text's length (by one more than the
// replacement's length each): the program bounds a line at 256 MiB, but reaching that
// takes seconds per scheme, so texts that could grow past a megabyte are not applied.
constexpr double kMostAppliedLength = 1024.0 * 1024.0;

bool mayGrowPastBound(const EvaluationScheme& scheme, std::size_t lineLength) {
  double length = static_cast<double>(lineLength);
  for (const PreprocessingOperation& operation : scheme.operations()) {
    if (const auto* substitution = std::get_if<RegexpSubstition>(&operation)) {
      length += (length + 1) * static_cast<double>(substitution->replacement.size());
    }
  }
  return length > kMostAppliedLength;
}

void checkScheme(const std::string& schemeText, const std::string& line) {
  fuzz::ignoringInputErrors<HashedBitCountError>([&] {
    const EvaluationScheme scheme = readMetricOptionScheme(schemeText);
    const Metric& metric = scheme.metric();
    const std::string shown = showEvaluationScheme(scheme);
    (void)evaluationSchemeName(scheme);
    (void)getMetricOrdering(metric);
    const EvaluationScheme again = readMetricOptionScheme(shown);
    fuzz::require(showEvaluationScheme(again) == shown, "a printed scheme prints the same again");
    if (!mayGrowPastBound(scheme, line.size())) (void)applyEvaluationScheme(scheme, line);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> lines = fuzz::partsOf(fuzz::inputText(data, size));
  const std::string value = support::sanitizeUtf8(fuzz::partAt(lines, 0));
  const std::string line = support::sanitizeUtf8(fuzz::partAt(lines, 1));
  fuzz::ignoringInputErrors([&] {
    if (cartesianExpansionCount(value) > kMostExpansions) return;
    for (const std::string& expansion : expandCartesianString(value)) checkScheme(expansion, line);
  });
  return 0;
}
