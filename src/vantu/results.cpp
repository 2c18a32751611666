/*
 * Reads and prints metric results, which hold either one value or a list of bootstrap samples.
 * Each operation visits the variant with a small function object, and the printed forms share one
 * bracket-joining helper.
 */
#include "vantu/results.hpp"

#include "support/number_text.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

std::string joinedInBrackets(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    out += texts[i];
  }
  out += ']';
  return out;
}

}  // namespace

// Returns a reference into `output`, so it must not outlive it.
const MetricResult& metricOutputResult(const MetricOutput& output) { return output.metricOutputResult; }

NoBootstrapSamples::NoBootstrapSamples()
    : std::runtime_error(std::string(kNoBootstrapSamples)) {}

MetricValue extractSimpleRunValue(const MetricResult& result) {
  // There is one overload per alternative of MetricResult; adding an alternative stops this
  // compiling until it is handled here.
  struct Extract {
    MetricValue operator()(const SimpleRun& run) const { return run.value; }
    MetricValue operator()(const BootstrapResampling& samples) const {
      // Calling front() on an empty vector is undefined behaviour, hence the throw first.
      if (samples.values.empty()) throw NoBootstrapSamples();
      return samples.values.front();
    }
  };
  return std::visit(Extract{}, result);
}

std::string showMetricResult(const MetricResult& result) {
  struct Show {
    std::string operator()(const SimpleRun& run) const { return support::showDouble(run.value); }
    std::string operator()(const BootstrapResampling& samples) const {
      std::vector<std::string> texts;
      texts.reserve(samples.values.size());
      for (MetricValue value : samples.values) texts.push_back(support::showDouble(value));
      return joinedInBrackets(texts);
    }
  };
  return std::visit(Show{}, result);
}

std::string showsMetricResult(int /*precedence*/, const MetricResult& result, std::string_view tail) {
  return showMetricResult(result) + std::string(tail);
}

std::string showMetricResultList(const std::vector<MetricResult>& results) {
  std::vector<std::string> texts;
  texts.reserve(results.size());
  for (const MetricResult& result : results) texts.push_back(showMetricResult(result));
  return joinedInBrackets(texts);
}

}  // namespace vantu
