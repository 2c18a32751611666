/*
 * Runs the accumulators over small lists and compares exact results, floating point included, so
 * the order of additions is part of what is checked. drain takes a sink through its whole life:
 * consume for each item in order, then finish once.
 */
#include "support/accumulators.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace vantu::support {
namespace {

// The sink comes by value, so a caller can pass one with its own start value; an empty list goes
// straight to finish.
template <typename Sink, typename T>
auto drain(Sink sink, const std::vector<T>& items) {
  for (const T& item : items) sink.consume(item);
  return sink.finish();
}

TEST(Mean, SumsFromZeroInOrderOverTheCount) {
  EXPECT_EQ(drain(Mean(), std::vector<double>{1.0, 2.0, 6.0}), 3.0);
  EXPECT_EQ(drain(Mean(), std::vector<double>{0.5, 1.5}), 1.0);
  EXPECT_EQ(drain(Mean(), std::vector<double>{7.25}), 7.25);
  EXPECT_EQ(drain(Mean(), std::vector<double>{1.0, 2.0, 4.0}), 2.3333333333333335);
  EXPECT_EQ(drain(Mean(), std::vector<double>{0.1}), 0.1);
  // Without items the mean is 0.0 / 0, which is NaN, not zero.
  EXPECT_TRUE(std::isnan(drain(Mean(), std::vector<double>{})));

  Mean counted;
  EXPECT_EQ(counted.count(), 0u);
  for (double value : {1.0, 2.0, 6.0}) counted.consume(value);
  EXPECT_EQ(counted.count(), 3u);
}

TEST(Sums, AddComponentwise) {
  using Pair = std::pair<std::int64_t, std::int64_t>;
  using Triple = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
  using Weighted = std::tuple<double, std::int64_t, std::int64_t>;
  using Quadruple = std::tuple<double, double, std::int64_t, std::int64_t>;
  EXPECT_EQ(drain(Sums<Pair>(), std::vector<Pair>{{1, 2}, {3, 4}}), Pair(4, 6));
  EXPECT_EQ(drain(Sums<Pair>(), std::vector<Pair>{}), Pair(0, 0));
  EXPECT_EQ(drain(Sums<Triple>(), std::vector<Triple>{{1, 1, 1}, {0, 1, 0}}), Triple(1, 2, 1));
  EXPECT_EQ(drain(Sums<Weighted>(), std::vector<Weighted>{{0.5, 1, 2}, {0.25, 3, 0}}), Weighted(0.75, 4, 2));
  EXPECT_EQ(drain(Sums<Quadruple>(), std::vector<Quadruple>{}), Quadruple(0.0, 0.0, 0, 0));
  using Nine = std::array<std::int64_t, 9>;
  EXPECT_EQ(drain(Sums<Nine>(), std::vector<Nine>{{1, 0, 0, 0, 5, 4, 3, 2, 1}, {2, 1, 0, 0, 3, 3, 2, 1, 0}}),
            (Nine{3, 1, 0, 0, 8, 7, 5, 3, 1}));
  // Additions in arrival order from the start value: ((0.0 + 0.1) + 0.2) + 0.3.
  EXPECT_EQ(std::get<0>(drain(Sums<Quadruple>(), std::vector<Quadruple>{{0.1, 0, 0, 0}, {0.2, 0, 0, 0}, {0.3, 0, 0, 0}})),
            ((0.0 + 0.1) + 0.2) + 0.3);
  // Integer sums wrap around.
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // The start value {max, 0} plus one item of 1 lands on the smallest integer. Signed overflow is
  // undefined in C++, so this result depends on the sink adding in a way that defines the wrap; a
  // plain signed + would not guarantee it.
  EXPECT_EQ(drain(Sums<Pair>({max, 0}), std::vector<Pair>{{1, 0}}).first, std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace vantu::support
