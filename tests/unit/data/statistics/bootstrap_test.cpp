#include "data/statistics/bootstrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {
namespace {

// The threads a large resampling runs on; a small one runs on one whatever the count.
constexpr unsigned kThreads = 4;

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

// Seeds on both sides of the seeding bounds, some masked by the 31-bit rule.
constexpr std::int64_t kSeeds[] = {1, 2, 41, 2147483561, 2147483562, 2147483647, -1,
                                   std::int64_t{1} << 31, (std::int64_t{1} << 32) + 5};

// Block sizes below, at and above the lane count, odd ones and several rounds' worth.
constexpr std::size_t kBlockSizes[] = {1, 7, 8, 9, 13, 16, 17, 1000};

// The vectorised code of every instruction set that this machine runs.
std::vector<VectorCode> vectorCodes() {
  std::vector<VectorCode> codes;
  for (const VectorCode code : {VectorCode::Baseline, VectorCode::Avx2, VectorCode::Avx512}) {
    if (runsOnThisMachine(code)) codes.push_back(code);
  }
  return codes;
}

// Blocks of every size, one after another, with a next() between some of them, give
// the numbers and the states of next() alone.
TEST(BootstrapGenerator, FillGivesWhatNextGives) {
  for (const VectorCode code : vectorCodes())
  for (const std::int64_t seed : kSeeds) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code) << ", seed " << seed);
    BootstrapGenerator blocks(seed);
    BootstrapGenerator steps(seed);
    for (const std::size_t size : kBlockSizes) {
      std::vector<std::int32_t> numbers(size);
      blocks.fill(numbers, code);
      for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(numbers[i], steps.next()) << "block " << size << ", number " << i;
      ASSERT_EQ(blocks.state1(), steps.state1()) << "after block " << size;
      ASSERT_EQ(blocks.state2(), steps.state2()) << "after block " << size;
      if (size % 2 == 1) {
        ASSERT_EQ(blocks.next(), steps.next()) << "after block " << size;
      }
    }
    blocks.fill({});
    EXPECT_EQ(blocks.state1(), steps.state1());
    EXPECT_EQ(blocks.state2(), steps.state2());
  }
}

// The rare products whose reduction needs its final subtraction: a long run meets some
// for both moduli, and seed 9657250 one in its first lane step.
TEST(BootstrapGenerator, FillMatchesNextOverAMillionNumbers) {
  for (const VectorCode code : vectorCodes())
  for (const std::int64_t seed : {1, 2147483647, 9657250}) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code) << ", seed " << seed);
    BootstrapGenerator blocks(seed);
    BootstrapGenerator steps(seed);
    std::vector<std::int32_t> numbers(1 << 20);
    blocks.fill(numbers, code);
    for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], steps.next()) << "number " << i;
    EXPECT_EQ(blocks.state1(), steps.state1());
    EXPECT_EQ(blocks.state2(), steps.state2());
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

// Blocks of every size, mixed with next(), draw the indexes of next() alone, for counts
// on both sides of the one-number-per-draw bound; a block at the end draws what is left.
TEST(ResampleIndexes, FillDrawsWhatNextDraws) {
  for (const VectorCode code : vectorCodes())
  for (const std::uint64_t count : {1ull, 2ull, 10ull, 1000ull, 65537ull, 2147483ull, 2147484ull, 5000000ull}) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code) << ", count " << count);
    for (const std::int64_t sample : {1, 2000}) {
      const std::uint64_t draws = std::min<std::uint64_t>(count, 4000);
      ResampleIndexes blocks(sample, count);
      ResampleIndexes steps(sample, count);
      std::uint64_t drawn = 0;
      for (std::size_t block = 0; drawn < draws; ++block) {
        const std::size_t size = kBlockSizes[block % std::size(kBlockSizes)];
        std::vector<std::uint64_t> indexes(size, UINT64_MAX);
        const std::size_t got = blocks.fill(indexes, code);
        ASSERT_EQ(got, std::min<std::uint64_t>(size, count - drawn));
        for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(indexes[i], steps.next()) << "draw " << drawn + i;
        for (std::size_t i = got; i < size; ++i) ASSERT_EQ(indexes[i], UINT64_MAX);
        drawn += got;
        if (block % 3 == 0 && drawn < count) {
          ASSERT_EQ(blocks.next(), steps.next()) << "draw " << drawn;
          ++drawn;
        }
      }
      if (drawn == count) {
        std::vector<std::uint64_t> more(5);
        EXPECT_EQ(blocks.fill(more), 0u);
        EXPECT_FALSE(blocks.next());
      }
    }
  }
}

// Over a million draws the remainders of the block form meet every case of its
// correction: counts with many remainders of 0 and of count - 1, and the largest count.
TEST(ResampleIndexes, FillMatchesNextOverAMillionDraws) {
  for (const VectorCode code : vectorCodes())
  for (const std::uint64_t count : {1ull, 3ull, 1000003ull, 2147483ull}) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code) << ", count " << count);
    ResampleIndexes blocks(7, count);
    ResampleIndexes steps(7, count);
    std::vector<std::uint64_t> indexes(std::min<std::uint64_t>(count, 1 << 20));
    ASSERT_EQ(blocks.fill(indexes, code), indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) ASSERT_EQ(indexes[i], steps.next()) << "draw " << i;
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
  const std::vector<Drawn> three = bootstrapResampleItems(3, items, kThreads, collectResample);
  const std::vector<Drawn> five = bootstrapResampleItems(5, items, kThreads, collectResample);
  ASSERT_EQ(three.size(), 3u);
  ASSERT_EQ(five.size(), 5u);
  for (std::size_t i = 0; i < three.size(); ++i) EXPECT_EQ(three[i], five[i]);
  EXPECT_EQ(three[0], (Drawn{"f", "g", "f", "h", "i", "h", "e", "f", "a", "i"}));
  EXPECT_NE(five[0], five[1]);
  EXPECT_EQ(bootstrapResampleItems(5, items, kThreads, collectResample), five);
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
    EXPECT_EQ(bootstrapResample(c.samples, next, kThreads, evaluate), c.result) << c.samples;
    EXPECT_EQ(pulled, c.items);
    EXPECT_FALSE(evaluatedBeforeEnd);
  }
}

TEST(BootstrapResample, AnEvaluationMayStopEarlyOrFail) {
  const std::vector<int> items = {10, 20, 30, 40};
  const std::vector<int> firsts =
      bootstrapResampleItems(3, items, kThreads, [](Resample<int>& resample) { return *resample.next(); });
  const std::vector<std::vector<std::uint64_t>> indexes = {drawAll(1, 4), drawAll(2, 4), drawAll(3, 4)};
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    EXPECT_EQ(firsts[i], items[indexes[i][0]]);
  }

  int evaluations = 0;
  EXPECT_THROW(bootstrapResampleItems(5, items, kThreads,
                                      [&](Resample<int>&) -> int {
                                        if (++evaluations == 2) throw std::runtime_error("bad sample");
                                        return 0;
                                      }),
               std::runtime_error);
  EXPECT_EQ(evaluations, 2);
}

// A resample hands out the items of its indexes' draws, across its block refills (of
// 512 indexes, each when 64 are left), then nullptr ever after.
TEST(Resample, HandsOutTheItemsOfTheDraws) {
  for (const std::size_t count : {0u, 1u, 63u, 64u, 65u, 447u, 448u, 449u, 512u, 513u, 959u, 960u, 961u, 5000u}) {
    SCOPED_TRACE(count);
    std::vector<int> items(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = static_cast<int>(i);
    for (const std::int64_t sample : {1, 31}) {
      Resample<int> resample(items, sample);
      ResampleIndexes indexes(sample, count);
      for (std::size_t i = 0; i < count; ++i) {
        const int* item = resample.next();
        ASSERT_NE(item, nullptr) << "draw " << i;
        ASSERT_EQ(item - items.data(), static_cast<std::ptrdiff_t>(*indexes.next())) << "draw " << i;
      }
      EXPECT_EQ(resample.next(), nullptr);
      EXPECT_EQ(resample.next(), nullptr);
    }
  }
}

// forEachItem hands out what next() would, from wherever the resample stands, and leaves
// it at its end.
TEST(Resample, ForEachItemHandsOutWhatNextWould) {
  for (const std::size_t count : {0u, 1u, 447u, 448u, 449u, 960u, 961u, 5000u}) {
    for (const std::size_t before : {0u, 1u, 300u}) {
      SCOPED_TRACE(testing::Message() << count << " items, " << before << " taken before");
      std::vector<int> items(count);
      for (std::size_t i = 0; i < count; ++i) items[i] = static_cast<int>(i);
      Resample<int> resample(items, 5);
      Resample<int> steps(items, 5);
      for (std::size_t i = 0; i < std::min(before, count); ++i) ASSERT_EQ(resample.next(), steps.next());
      std::vector<const int*> handedOut;
      resample.forEachItem([&handedOut](const int& item) { handedOut.push_back(&item); });
      std::vector<const int*> expected;
      while (const int* item = steps.next()) expected.push_back(item);
      EXPECT_EQ(handedOut, expected);
      EXPECT_EQ(resample.next(), nullptr);
    }
  }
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
  const std::vector<double> sums = bootstrapResampleItems(samples, items, kThreads, sumOfSample);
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
    bootstrapResampleItems(samples, items, kThreads, failingFrom);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "sample 10");
  }
}

}  // namespace
}  // namespace vantu
