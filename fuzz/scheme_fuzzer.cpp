// Metrics and evaluation schemes: the first line is a --metric value (braces expanded,
// as the option reads it), the second a line of text. Every scheme is read, printed,
// named and applied to the text; a printed scheme must read back and print the same
// again (compared as texts: F with a beta of NaN reads back as itself, yet unequal).

#include <cstdint>
#include <string>
#include <vector>

#include "data/cartesian_strings.hpp"
#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/metrics/log_loss_hashed.hpp"

namespace {

using namespace vantu;

constexpr std::size_t kMostExpansions = 64;

void checkScheme(const std::string& schemeText, const std::string& line) {
  fuzz::ignoringInputErrors<HashedBitCountError>([&] {
    const EvaluationScheme scheme = readMetricOptionScheme(schemeText);
    const Metric& metric = scheme.metric();
    const std::string shown = showEvaluationScheme(scheme);
    (void)evaluationSchemeName(scheme);
    (void)getMetricOrdering(metric);
    const EvaluationScheme again = readMetricOptionScheme(shown);
    fuzz::require(showEvaluationScheme(again) == shown, "a printed scheme prints the same again");
    (void)applyEvaluationScheme(scheme, line);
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
