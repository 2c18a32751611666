#pragma once

#include <span>

namespace vantu {

// How well predicted probabilities agree with observed outcomes: 1.0 when the smoothed
// outcome rate follows the probability exactly, falling towards 0.0 as they part.
// `outcomes` and `probabilities` describe the same predictions, element by element.
//
// Both empty give 1.0. Probabilities spanning less than 0.001 give
// 1 - |mean(probabilities) - mean(outcomes)|. Otherwise the score is 1 minus twice the
// mean distance between the clamped local linear regression of the outcomes and the
// diagonal over the range of the probabilities (0 when that reaches 1).
//
// Throws std::logic_error "too few booleans in calibration" when only the outcomes are
// empty and "too few probabilities in calibration" when only the probabilities are.
double calibrationScore(std::span<const double> outcomes, std::span<const double> probabilities);

}  // namespace vantu
