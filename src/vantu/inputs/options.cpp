/*
 * Assembles the list of evaluation schemes of a run from its metric options, on demand, and picks
 * the main scheme from it. Construction only stores the options in a state shared by all copies;
 * size() and at() then read the option texts when an answer depends on them and keep the result
 * there. Selected names are looked up in the unselected list, which comes from the --alt-metric
 * scheme or from the expanded --metric texts.
 */
#include "vantu/inputs/options.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/cartesian_strings.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// The most schemes the --metric values may stand for together.
constexpr std::size_t kMaxSchemes = 1'000'000;

// Refuses --metric values whose braces expand into more than kMaxSchemes schemes, before
// any is made.
void checkSchemeCount(const std::vector<std::string>& metricValues) {
  std::size_t total = 0;
  for (const std::string& text : metricValues) {
    // The cap on each term keeps the sum from wrapping: total is at most 1,000,000 before an
    // addition, so at most 2,000,001 after it, however large one count is.
    total += std::min(cartesianExpansionCount(text), kMaxSchemes + 1);
    if (total > kMaxSchemes) {
      throw std::runtime_error("the --metric values expand into more than " + std::to_string(kMaxSchemes) +
                               " schemes");
    }
  }
}

}  // namespace

struct EvaluationSchemes::State {
  MetricOptionValues values;
  // The list before selection: the --alt-metric scheme alone, or every expansion of the
  // --metric texts. Made on first need.
  std::optional<std::vector<EvaluationScheme>> unselected;
  // The scheme selected by each name, found on first need.
  std::vector<std::optional<EvaluationScheme>> selected;

  const std::vector<EvaluationScheme>& unselectedSchemes() {
    if (!unselected) {
      if (values.altMetric) {
        unselected = std::vector<EvaluationScheme>{*values.altMetric};
      } else {
        checkSchemeCount(values.metric);
        std::vector<CartesianStrings<EvaluationScheme>> expanded;
        for (const std::string& text : values.metric) {
          expanded.push_back(readCartesianStrings<EvaluationScheme>(
              text, [](const std::string& one) { return readMetricOptionScheme(one); }));
        }
        // Assigned last, so a text that fails to parse leaves the list unset and the next call
        // meets the same error again.
        unselected = flattenCartesianStrings(expanded);
      }
    }
    return *unselected;
  }
};

EvaluationSchemes::EvaluationSchemes() : EvaluationSchemes(MetricOptionValues{}) {}

EvaluationSchemes::EvaluationSchemes(std::vector<EvaluationScheme> schemes)
    : state_(std::make_shared<State>()) {
  // With the list already filled and no names stored, the option values are never consulted.
  state_->unselected = std::move(schemes);
}

EvaluationSchemes::EvaluationSchemes(MetricOptionValues values) : state_(std::make_shared<State>()) {
  // One slot per name, sized before the move below empties the names' source. The slots are never
  // resized later, so references returned by at() stay valid while the state lives.
  state_->selected.resize(values.selectMetric.size());
  state_->values = std::move(values);
}

std::size_t EvaluationSchemes::size() const {
  if (!state_->values.selectMetric.empty()) return state_->values.selectMetric.size();
  return state_->unselectedSchemes().size();
}

// Const covers only the pointer to the state, so a call may still write the shared list and slots.
const EvaluationScheme& EvaluationSchemes::at(std::size_t i) const {
  const std::vector<std::string>& names = state_->values.selectMetric;
  if (names.empty()) return state_->unselectedSchemes().at(i);
  std::optional<EvaluationScheme>& scheme = state_->selected.at(i);
  // Looks up this one name only, so an unknown name at index 1 does not disturb at(0).
  if (!scheme) scheme = selectSchemes(state_->unselectedSchemes(), {names[i]}).front();
  return *scheme;
}

std::vector<EvaluationScheme> EvaluationSchemes::all() const {
  std::vector<EvaluationScheme> schemes;
  for (std::size_t i = 0; i < size(); ++i) schemes.push_back(at(i));
  return schemes;
}

EvaluationScheme mainEvaluationScheme(const VantuSpecification& specification) {
  if (specification.metrics.empty()) throw std::runtime_error(std::string(kNoMetricGiven));
  return specification.metrics.at(0);
}

Metric mainMetric(const VantuSpecification& specification) {
  return mainEvaluationScheme(specification).metric();
}

}  // namespace vantu
