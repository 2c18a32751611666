#pragma once

// Ranking of numeric vectors, and the small list helpers of the calibration graph.

#include <optional>
#include <span>
#include <vector>

namespace vantu {

// The 1-based rank of every element in ascending order, at the element's index. Equal
// values (0.0 and -0.0 included) share the mean of the positions they occupy together:
// 10, 30, 20, 20 gives 1, 4, 2.5, 2.5. NaNs rank above every number and tie with one
// another.
std::vector<double> fractionalRanks(std::span<const double> values);

// The least element, the earlier one of two that compare equal; a NaN element replaces
// the running value. Empty for an empty list.
std::optional<double> minimumOfDoubles(std::span<const double> values);

// The greatest element, the later one of two that compare equal; a NaN element is
// passed over, but a NaN first element stays. Empty for an empty list.
std::optional<double> maximumOfDoubles(std::span<const double> values);

// The same doubles, in the same order, in storage of their own.
std::vector<double> packDoubles(std::span<const double> values);

}  // namespace vantu
