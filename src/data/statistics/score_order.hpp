#pragma once

// The mean score of a numerical feature: the scores of the quarter of its items at one
// end of the value range, added in the score order.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vantu {

// Which end of the value range goes with the first-ranked items.
enum class ValueDirection { Big, Small };

// The items' (value, score) pairs, position by position up to the shorter list, ordered
// by the stable natural merge sort ascending by value, and reversed as a whole for
// `Big`. Equal values stay in list order (reverse list order for `Big`); a NaN value
// compares greater both ways and ends where the merge sort's steps put it.
std::vector<std::pair<double, double>> scoreOrder(std::span<const double> values,
                                                  std::span<const double> scores, ValueDirection direction);
// The same with field lengths as the values.
std::vector<std::pair<std::int64_t, double>> scoreOrder(std::span<const std::int64_t> lengths,
                                                        std::span<const double> scores,
                                                        ValueDirection direction);

// The number of scores divided by 4, rounded down.
std::int64_t quarterSize(std::span<const double> scores);

// The sum of the scores of the first `quarter` pairs of the score order (all of them if
// there are fewer), added one at a time from 0.0, divided by `quarter`; NaN for a
// quarter of 0.
double featuroidMeanScore(std::span<const double> scores, std::span<const double> values,
                          std::int64_t quarter, ValueDirection direction);
double featuroidMeanScore(std::span<const double> scores, std::span<const std::int64_t> lengths,
                          std::int64_t quarter, ValueDirection direction);

}  // namespace vantu
