/*
 * Checks whether a later metric value takes over from the best one so far, for metrics where
 * higher is better and where lower is better.
 */
#include "vantu/metrics/value_choice.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantu {
namespace {

TEST(LaterValueWins, AtLeastAsGoodInTheMetricsDirectionAndNeverNaN) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr auto higher = MetricOrdering::TheHigherTheBetter;
  constexpr auto lower = MetricOrdering::TheLowerTheBetter;
  // A tie goes to the later value, and a NaN on either side makes the later value lose.
  struct Case {
    MetricOrdering ordering;
    double best, later;
    bool wins;
  } cases[] = {
      {higher, 0.5, 0.7, true}, {higher, 0.5, 0.5, true}, {higher, 0.5, 0.3, false},
      {lower, 0.5, 0.3, true},  {lower, 0.5, 0.5, true},  {lower, 0.5, 0.7, false},
      {higher, 0.5, nan, false}, {higher, nan, 0.5, false}, {lower, nan, nan, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(laterValueWins(c.ordering, c.best, c.later), c.wins) << c.best << " then " << c.later;
  }
}

}  // namespace
}  // namespace vantu
