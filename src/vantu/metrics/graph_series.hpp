#pragma once

#include <vector>

#include "vantu/results.hpp"

namespace vantu {

// The calibration graph of predicted probabilities P against observed outcomes O (equal
// length, element k of each describing one obtained entity): a point for every grid value
// x = i * 0.01, i = 1..99, that lies strictly between the smallest and the largest
// probability, with y the local linear regression of O on P at x, clamped to [0, 1].
// No probability at all gives no point.
GraphSeries calibrationGraphPoints(const std::vector<double>& outcomes,
                                   const std::vector<double>& probabilities);

}  // namespace vantu
