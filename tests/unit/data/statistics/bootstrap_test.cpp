#include "data/statistics/bootstrap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {
namespace {

TEST(BootstrapGenerator, Seeding) {
  const struct {
    std::int64_t seed;
    std::int32_t s1;
    std::int32_t s2;
  } cases[] = {
      {0, 1, 1},
      {1, 2, 1},
      {41, 42, 1},
      {2147483561, 2147483562, 1},
      {2147483562, 1, 2},
      {-1, 86, 2},                     // truncated to 32 bits, then masked to 31
      {(std::int64_t{1} << 32) + 5, 6, 1},
  };
  for (const auto& c : cases) {
    const BootstrapGenerator generator(c.seed);
    EXPECT_EQ(generator.state1(), c.s1) << c.seed;
    EXPECT_EQ(generator.state2(), c.s2) << c.seed;
  }
}

TEST(BootstrapGenerator, Steps) {
  BootstrapGenerator first(1);
  EXPECT_EQ(first.next(), 39336);
  BootstrapGenerator fifth(5);
  EXPECT_EQ(fifth.next(), 199392);
  EXPECT_EQ(fifth.next(), 1508431622);
  EXPECT_EQ(fifth.next(), 1679949200);
}

TEST(BootstrapGenerator, IndexesBeyondOneStepUseSeveralSteps) {
  const struct {
    std::int64_t seed;
    std::uint64_t count;
    std::uint64_t index;
    std::int32_t s1After;
    std::int32_t s2After;
  } cases[] = {
      {1, 2147484, 164188, 1054756829, 1655838864},  // two steps
      {7, UINT64_MAX, 14624569260897857085u, 33684305, 2103410263},  // three steps
  };
  for (const auto& c : cases) {
    BootstrapGenerator generator(c.seed);
    EXPECT_EQ(generator.drawIndex(c.count), c.index);
    EXPECT_EQ(generator.state1(), c.s1After);
    EXPECT_EQ(generator.state2(), c.s2After);
  }
}

std::vector<std::uint64_t> drawAll(std::int64_t sample, std::uint64_t count) {
  std::vector<std::uint64_t> indexes;
  ResampleIndexes resample(sample, count);
  while (const std::optional<std::uint64_t> index = resample.next()) indexes.push_back(*index);
  EXPECT_FALSE(resample.next());  // and ever after
  return indexes;
}

// The draws of a resample are those of its generator's drawIndex, for counts on both
// sides of the one-number-per-draw bound (2147483).
TEST(ResampleIndexes, DrawTheGeneratorsIndexes) {
  for (const std::uint64_t count : {1ull, 2ull, 3ull, 7ull, 1000ull, 65537ull, 2147483ull, 2147484ull, 5000000ull}) {
    SCOPED_TRACE(count);
    for (const std::int64_t sample : {1, 17, 2000}) {
      ResampleIndexes resample(sample, count);
      BootstrapGenerator generator(sample);
      for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, 3000); ++i) {
        ASSERT_EQ(resample.next(), generator.drawIndex(count)) << "draw " << i;
      }
    }
  }
}

TEST(ResampleIndexes, ExactDrawsOverTenItems) {
  EXPECT_EQ(drawAll(1, 10), (std::vector<std::uint64_t>{5, 6, 5, 7, 8, 7, 4, 5, 0, 8}));
  EXPECT_EQ(drawAll(2, 3).size(), 3u);
  EXPECT_EQ(drawAll(3, 1), (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(drawAll(1, 0).empty());
}

// Each resample as the list of the items it hands out.
using Drawn = std::vector<std::string>;
auto collectResample = [](Resample<std::string>& resample) {
  Drawn drawn;
  while (const std::string* item = resample.next()) drawn.push_back(*item);
  return drawn;
};

TEST(BootstrapResample, SampleIDependsOnlyOnIAndTheItems) {
  const std::vector<std::string> items = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  const std::vector<Drawn> three = bootstrapResampleItems(3, items, collectResample);
  const std::vector<Drawn> five = bootstrapResampleItems(5, items, collectResample);
  ASSERT_EQ(three.size(), 3u);
  ASSERT_EQ(five.size(), 5u);
  for (std::size_t i = 0; i < three.size(); ++i) EXPECT_EQ(three[i], five[i]);
  EXPECT_EQ(three[0], (Drawn{"f", "g", "f", "h", "i", "h", "e", "f", "a", "i"}));
  EXPECT_NE(five[0], five[1]);
  EXPECT_EQ(bootstrapResampleItems(5, items, collectResample), five);
}

TEST(BootstrapResample, ReadsTheWholeStreamFirst) {
  const struct {
    std::int64_t samples;
    int items;
    std::vector<Drawn> result;
  } cases[] = {
      {0, 3, {}},
      {-2, 3, {}},
      {2, 0, {Drawn{}, Drawn{}}},  // each evaluation sees an empty resample
      {3, 1, {Drawn{"0"}, Drawn{"0"}, Drawn{"0"}}},
  };
  for (const auto& c : cases) {
    int pulled = 0;
    bool evaluatedBeforeEnd = false;
    auto next = [&]() -> std::optional<std::string> {
      if (pulled == c.items) return std::nullopt;
      return std::to_string(pulled++);
    };
    auto evaluate = [&](Resample<std::string>& resample) {
      if (pulled < c.items) evaluatedBeforeEnd = true;
      return collectResample(resample);
    };
    EXPECT_EQ(bootstrapResample(c.samples, next, evaluate), c.result) << c.samples;
    EXPECT_EQ(pulled, c.items);
    EXPECT_FALSE(evaluatedBeforeEnd);
  }
}

TEST(BootstrapResample, AnEvaluationMayStopEarlyOrFail) {
  const std::vector<int> items = {10, 20, 30, 40};
  const std::vector<int> firsts =
      bootstrapResampleItems(3, items, [](Resample<int>& resample) { return *resample.next(); });
  const std::vector<std::vector<std::uint64_t>> indexes = {drawAll(1, 4), drawAll(2, 4), drawAll(3, 4)};
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    EXPECT_EQ(firsts[i], items[indexes[i][0]]);
  }

  int evaluations = 0;
  EXPECT_THROW(bootstrapResampleItems(5, items,
                                      [&](Resample<int>&) -> int {
                                        if (++evaluations == 2) throw std::runtime_error("bad sample");
                                        return 0;
                                      }),
               std::runtime_error);
  EXPECT_EQ(evaluations, 2);
}

// A large resampling runs on every thread with the values, and the failure, of one
// sample after another.
TEST(BootstrapResample, ALargeResamplingGivesWhatOneSampleAfterAnotherGives) {
  std::vector<double> items;
  for (int i = 0; i < 70000; ++i) items.push_back(1.0 / (i + 3));
  const std::int64_t samples = 40;
  ASSERT_GE(static_cast<std::uint64_t>(samples) * items.size(), kParallelResamplingDraws);
  const auto sumOfSample = [](Resample<double>& resample) {
    double sum = 0.0;
    while (const double* value = resample.next()) sum += *value;
    return sum;
  };
  const std::vector<double> sums = bootstrapResampleItems(samples, items, sumOfSample);
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(samples));
  for (std::int64_t i = 1; i <= samples; ++i) {
    Resample<double> resample(items, i);
    EXPECT_EQ(sums[i - 1], sumOfSample(resample)) << "sample " << i;
  }

  const auto failingFrom = [&](Resample<double>& resample) {
    const double sum = sumOfSample(resample);
    if (sum > sums[9] - 1e-9 && sum < sums[9] + 1e-9) throw std::runtime_error("sample 10");
    if (sum > sums[29] - 1e-9 && sum < sums[29] + 1e-9) throw std::runtime_error("sample 30");
    return sum;
  };
  try {
    bootstrapResampleItems(samples, items, failingFrom);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "sample 10");
  }
}

}  // namespace
}  // namespace vantu
