/*
 * Guards the creation of probabilities and words the error for a value out of range, kept both
 * bare and, for what(), with a note of its origin.
 */
#include "vantu/metrics/probability.hpp"

#include "support/number_text.hpp"

namespace vantu {
namespace {

std::string rangeMessage(double value) {
  return support::showDouble(value) + " is not in [0, 1]";
}

}  // namespace

ProbabilityRangeError::ProbabilityRangeError(double value)
    : std::runtime_error(rangeMessage(value) +
                         "\n  raised in src/Vantu/Probability (module Vantu.Probability)"),
      message_(rangeMessage(value)) {}

Probability mkProbability(double value) {
  // NaN fails both comparisons and so reaches the throw.
  if (value >= 0.0 && value <= 1.0) return Probability(value);
  throw ProbabilityRangeError(value);
}

}  // namespace vantu
