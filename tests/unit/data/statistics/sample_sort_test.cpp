/*
 * Pins down the sample sort from its smallest parts upwards: the pair comparison, the three and
 * four sample networks, the choice of first step by size, the heap phase and the whole sort. The
 * networks are driven by a scripted comparison that fixes each question and answer, so a change in
 * the order of comparisons fails even if the result is still sorted. That order matters because a
 * NaN compares as greater in both directions, which leaves the final place of NaN samples to the
 * exact steps taken. Random inputs then check rank order and that no sample is lost.
 */
#include "data/statistics/sample_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vantu {
namespace {

const double nan = std::nan("");

using ValueSamples = std::vector<RankValuePair>;

// NaN-aware text of samples, for comparing orders that hold NaN values.
std::string text(const ValueSamples& samples) {
  std::string result;
  for (const RankValuePair& s : samples) {
    result +=
        "(" + std::to_string(s.rank) + "," + (std::isnan(s.value) ? "NaN" : std::to_string(s.value)) + ")";
  }
  return result;
}

// Takes its samples by value, so a caller still has the unsorted input to compare with.
ValueSamples sorted(ValueSamples samples) {
  sortSamples(std::span<RankValuePair>(samples));
  return samples;
}

TEST(RankPairs, OrderAndTieTestsTreatNaNAsTheyAre) {
  struct Case {
    RankValuePair a, b;
    Ordering order;
    bool sameRank, sameValue, same;
  };
  // Rank decides before value: {2, 0} is greater than {1, 9}. Where the deciding field holds a NaN
  // the answer is Greater whichever sample comes first, even for a sample against its own equal,
  // so this is no strict order. The tie tests look at one field each, so {nan, 1} and {1, 1} still
  // share their value.
  const Case cases[] = {
      {{1, 2}, {1, 3}, Ordering::Less, true, false, false},
      {{2, 0}, {1, 9}, Ordering::Greater, false, false, false},
      {{1, 2}, {1, 2}, Ordering::Equal, true, true, true},
      {{nan, 1}, {1, 1}, Ordering::Greater, false, true, false},
      {{1, 1}, {nan, 1}, Ordering::Greater, false, true, false},
      {{1, nan}, {1, 0}, Ordering::Greater, true, false, false},
      {{1, 0}, {1, nan}, Ordering::Greater, true, false, false},
      {{nan, 5}, {nan, 5}, Ordering::Greater, false, true, false},
      {{3, nan}, {3, nan}, Ordering::Greater, true, false, false},
      {{-0.0, 5}, {0.0, 5}, Ordering::Equal, true, true, true},
  };
  for (const Case& c : cases) {
    const std::string label = text({c.a, c.b});
    EXPECT_EQ(comparePair(c.a, c.b), c.order) << label;
    EXPECT_EQ(sameFirst(c.a, c.b), c.sameRank) << label;
    EXPECT_EQ(sameSecond(c.a, c.b), c.sameValue) << label;
    EXPECT_EQ(samePair(c.a, c.b), c.same) << label;
  }
  // Lengths compare as numbers, 7 before 12, where their text would sort the other way.
  const RankLengthPair shorter{2, 7}, longer{2, 12}, laterRank{2.5, 7};
  EXPECT_EQ(comparePair(shorter, longer), Ordering::Less);
  EXPECT_TRUE(sameSecond(shorter, laterRank));
  EXPECT_FALSE(sameFirst(shorter, laterRank));
  EXPECT_FALSE(samePair(shorter, laterRank));
}

// A comparison that answers from a script and checks that the questions come in the
// script's order. Samples are their own names: a0 is 0, a1 is 1 and so on. A script is
// a list of "xyA" steps: the question (ax, ay) and the answer A (G, E or L).
class ScriptedComparison {
 public:
  explicit ScriptedComparison(std::string script) : script_(std::move(script)) {}

  Ordering operator()(int x, int y) {
    // A step fills four characters with its separating blank, so question n starts at 4n and its
    // answer is at 4n + 2. In "01L 12L" the second question is read at 4 and its answer at 6.
    const std::size_t at = asked_ * 4;
    ++asked_;
    if (at + 2 >= script_.size()) {
      ADD_FAILURE() << "unexpected question " << x << y << " after " << script_;
      // ADD_FAILURE records the failure without stopping the test, so an answer is still needed,
      // and the script has none left to read.
      return Ordering::Equal;
    }
    // Only samples 0 to 9 can be written as one digit, which is what keeps every step at the same
    // width.
    EXPECT_EQ(std::string({char('0' + x), char('0' + y)}), script_.substr(at, 2)) << "in " << script_;
    switch (script_[at + 2]) {
      case 'G':
        return Ordering::Greater;
      case 'L':
        return Ordering::Less;
      default:
        return Ordering::Equal;
    }
  }

  // The last step has no blank after it, hence >= and not ==: two questions give 8 against a
  // script of length 7.
  bool finished() const { return asked_ * 4 >= script_.size(); }

 private:
  std::string script_;
  std::size_t asked_ = 0;
};

struct NetworkRow {
  std::string script;
  std::vector<int> result;
};

TEST(SampleSort, ThreeSampleNetworkAsksAndWritesByItsTable) {
  // The third row shows that a tie does not move a sample: a1 is greater than a2, but a0 only
  // equals a2, so a0 stays first and the result is {0, 2, 1}. In the second row a0 is greater as
  // well, and a2 goes to the front.
  const NetworkRow rows[] = {
      {"01L 12L", {0, 1, 2}}, {"01L 12G 02G", {2, 0, 1}}, {"01L 12G 02E", {0, 2, 1}},
      {"01G 02L", {1, 0, 2}}, {"01G 02G 21L", {2, 1, 0}}, {"01G 02G 21G", {1, 2, 0}},
  };
  for (const NetworkRow& row : rows) {
    // The three positions, in the order i, j, k, among slots that must stay untouched.
    std::vector<int> slots = {9, 1, 9, 2, 0};
    ScriptedComparison comparison(row.script);
    // std::ref keeps the question count in this object, where finished() reads it, even if the
    // network copies its comparison. Positions 4, 1 and 3 hold a0, a1 and a2, so the smallest
    // sample is expected in slot 4, not in the lowest slot.
    sort3(std::ref(comparison), std::span<int>(slots), 4, 1, 3);
    EXPECT_TRUE(comparison.finished()) << row.script;
    EXPECT_EQ(slots, (std::vector<int>{9, row.result[1], 9, row.result[2], row.result[0]})) << row.script;
  }
}

TEST(SampleSort, FourSampleNetworkAsksOnlyWhetherGreater) {
  // The 24 rows end in the 24 different orders of four samples. Each first orders a0, a1 and a2,
  // then asks about a3 against the middle one and, depending on the answer, against one outer one.
  // In the third row the three stand as 2, 1, 0; a3 is not below a1 but is below a0, which gives
  // {2, 1, 3, 0}.
  const NetworkRow rows[] = {
      {"01G 02G 12G 13G 23G", {3, 2, 1, 0}}, {"01G 02G 12G 13G 23N", {2, 3, 1, 0}},
      {"01G 02G 12G 13N 03G", {2, 1, 3, 0}}, {"01G 02G 12G 13N 03N", {2, 1, 0, 3}},
      {"01G 02G 12N 23G 13G", {3, 1, 2, 0}}, {"01G 02G 12N 23G 13N", {1, 3, 2, 0}},
      {"01G 02G 12N 23N 03G", {1, 2, 3, 0}}, {"01G 02G 12N 23N 03N", {1, 2, 0, 3}},
      {"01G 02N 03G 13G", {3, 1, 0, 2}},     {"01G 02N 03G 13N", {1, 3, 0, 2}},
      {"01G 02N 03N 23G", {1, 0, 3, 2}},     {"01G 02N 03N 23N", {1, 0, 2, 3}},
      {"01N 12G 02G 03G 23G", {3, 2, 0, 1}}, {"01N 12G 02G 03G 23N", {2, 3, 0, 1}},
      {"01N 12G 02G 03N 13G", {2, 0, 3, 1}}, {"01N 12G 02G 03N 13N", {2, 0, 1, 3}},
      {"01N 12G 02N 23G 03G", {3, 0, 2, 1}}, {"01N 12G 02N 23G 03N", {0, 3, 2, 1}},
      {"01N 12G 02N 23N 13G", {0, 2, 3, 1}}, {"01N 12G 02N 23N 13N", {0, 2, 1, 3}},
      {"01N 12N 13G 03G", {3, 0, 1, 2}},     {"01N 12N 13G 03N", {0, 3, 1, 2}},
      {"01N 12N 13N 23G", {0, 1, 3, 2}},     {"01N 12N 13N 23N", {0, 1, 2, 3}},
  };
  for (const NetworkRow& row : rows) {
    // "Not greater" is answered once as less and once as equal: both lead the same way.
    for (const char notGreater : {'L', 'E'}) {
      std::string script = row.script;
      std::replace(script.begin(), script.end(), 'N', notGreater);
      std::vector<int> slots = {3, 1, 9, 2, 9, 0};
      ScriptedComparison comparison(script);
      // Positions 5, 1, 3 and 0 hold a0 to a3; the 9s in slots 2 and 4 are outside the network and
      // have to survive.
      sort4(std::ref(comparison), std::span<int>(slots), 5, 1, 3, 0);
      EXPECT_TRUE(comparison.finished()) << script;
      EXPECT_EQ(slots, (std::vector<int>{row.result[3], row.result[1], 9, row.result[2], 9, row.result[0]}))
          << script;
    }
  }
}

TEST(SampleSort, NetworksSortEveryOrderOfDistinctSamples) {
  // Must start ascending: std::next_permutation returns false after the last order, so a later
  // start would skip the orders before it.
  std::array<int, 4> order = {1, 2, 3, 4};
  do {
    std::vector<RankLengthPair> four;
    for (int rank : order) four.push_back({static_cast<double>(rank), 0});
    // The first three of each order of four cover each order of three distinct ranks too.
    std::vector<RankLengthPair> three(four.begin(), four.begin() + 3);
    const std::string label = ::testing::PrintToString(order);
    sort4(comparePair<std::int64_t>, std::span<RankLengthPair>(four), 0, 1, 2, 3);
    EXPECT_TRUE(std::is_sorted(four.begin(), four.end(), [](auto& a, auto& b) { return a.rank < b.rank; }))
        << label;
    sort3(comparePair<std::int64_t>, std::span<RankLengthPair>(three), 0, 1, 2);
    EXPECT_TRUE(std::is_sorted(three.begin(), three.end(), [](auto& a, auto& b) { return a.rank < b.rank; }))
        << label;
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SampleSort, NaNValuesEndWhereTheStepsPutThem) {
  struct Case {
    ValueSamples input;
    ValueSamples output;
  };
  // Two samples that hold a NaN in one rank are swapped whichever comes first, since both
  // questions are answered Greater. For the values 5, NaN, 3 the answers are 5 > NaN, 5 > 3 and 3
  // > NaN, the network row "01G 02G 21G", so the result is NaN, 3, 5.
  const Case cases[] = {
      {{{1, nan}, {1, 1}}, {{1, 1}, {1, nan}}},
      {{{1, 1}, {1, nan}}, {{1, nan}, {1, 1}}},
      {{{1, 5}, {1, nan}, {1, 3}}, {{1, nan}, {1, 3}, {1, 5}}},
      {{{1, nan}, {1, 2}, {1, 1}, {1, 3}}, {{1, 1}, {1, 2}, {1, 3}, {1, nan}}},
      {{{1, 2}, {1, nan}, {1, 1}, {1, 3}}, {{1, 1}, {1, 3}, {1, nan}, {1, 2}}},
      {{{1, 2}, {1, nan}, {1, 1}, {1, 0}, {1, 3}}, {{1, 0}, {1, 1}, {1, nan}, {1, 2}, {1, 3}}},
      {{{2, 5}, {1, nan}, {1, 1}, {1, 0}, {1, 3}}, {{1, 0}, {1, 1}, {1, nan}, {1, 3}, {2, 5}}},
      {{}, {}},
      {{{1, nan}}, {{1, nan}}},
  };
  // Compared as text because a NaN is not equal to itself, so equal results would fail a direct
  // comparison.
  for (const Case& c : cases) EXPECT_EQ(text(sorted(c.input)), text(c.output)) << text(c.input);
}

TEST(SampleSort, LengthSamplesSortAscending) {
  std::vector<RankLengthPair> samples = {{2, 4}, {1, 7}, {2, 0}, {1, 7}};
  sortSamples(std::span<RankLengthPair>(samples));
  EXPECT_EQ(samples, (std::vector<RankLengthPair>{{1, 7}, {1, 7}, {2, 0}, {2, 4}}));
}

// Which two samples the sort compares first: 17 samples start with the insertion pass
// (the 4-sample network on 0 and 1), 18 with the median of the samples at 9, 0 and 17.
TEST(SampleSort, RangesOfEighteenArePartitionedFirst) {
  for (const auto& [size, first] : {std::pair{17, std::pair{0, 1}}, std::pair{18, std::pair{9, 0}}}) {
    std::vector<int> samples(size);
    // Each sample holds its own index, so the first question, asked before anything has moved,
    // names the positions compared.
    for (int i = 0; i < size; ++i) samples[i] = i;
    std::vector<std::pair<int, int>> asked;
    introSortSamples(
        [&](int x, int y) {
          asked.emplace_back(x, y);
          return x < y ? Ordering::Less : x == y ? Ordering::Equal : Ordering::Greater;
        },
        std::span<int>(samples));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), first) << size;
  }
}

// Samples with few ranks and values, some of them NaN.
ValueSamples randomSamples(std::mt19937_64& random, std::size_t n, bool withNaN) {
  // Seven ranks and seven values allow only 49 different pairs, so the larger inputs are full of
  // ties. With NaN switched on, about one value in seven becomes NaN.
  std::uniform_int_distribution<int> small(0, 6);
  ValueSamples samples(n);
  for (RankValuePair& s : samples) {
    s.rank = small(random);
    s.value = withNaN && small(random) == 0 ? nan : small(random);
  }
  return samples;
}

bool rankLess(const RankValuePair& a, const RankValuePair& b) { return a.rank < b.rank; }

// The same samples, NaN values included.
bool samePermutation(ValueSamples a, ValueSamples b) {
  // std::sort needs a strict weak order, which comparePair does not give with NaN. Mapping NaN to
  // 1e300, far above the values 0 to 6, puts both sides into one canonical order before their
  // texts are compared.
  auto order = [](const RankValuePair& x, const RankValuePair& y) {
    return std::pair(x.rank, std::isnan(x.value) ? 1e300 : x.value) <
           std::pair(y.rank, std::isnan(y.value) ? 1e300 : y.value);
  };
  std::sort(a.begin(), a.end(), order);
  std::sort(b.begin(), b.end(), order);
  return text(a) == text(b);
}

TEST(SampleSort, EndsAscendingByRankWhateverTheValues) {
  std::mt19937_64 random(16);
  // The sizes 17, 18 and 19 lie around the point where partitioning starts.
  for (std::size_t n : {5u, 17u, 18u, 19u, 40u, 100u, 1000u, 20000u}) {
    for (bool withNaN : {false, true}) {
      const ValueSamples input = randomSamples(random, n, withNaN);
      const ValueSamples output = sorted(input);
      EXPECT_TRUE(samePermutation(input, output)) << n;
      // With NaN values only the ranks have a defined order, so the full pair order is checked
      // only without them.
      EXPECT_TRUE(std::is_sorted(output.begin(), output.end(), rankLess)) << n;
      if (!withNaN) {
        EXPECT_TRUE(std::is_sorted(output.begin(), output.end(), [](auto& a, auto& b) {
          return comparePair(a, b) == Ordering::Less;
        })) << n;
      }
    }
  }
}

// Every value NaN in one rank: no two samples compare as anything but greater.
TEST(SampleSort, EndsOnSamplesThatAreAllGreaterThanEachOther) {
  // A scan that waits for a sample that is not greater finds none here, not even the pivot's
  // equals. The sort cannot resize a span, so the point of the test is that it returns.
  const ValueSamples input(5000, RankValuePair{1, nan});
  EXPECT_EQ(sorted(input).size(), input.size());
}

TEST(SampleSort, HeapPhaseSortsOnlyItsRange) {
  std::mt19937_64 random(17);
  for (std::size_t m : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9u, 21u, 64u, 333u}) {
    for (bool withNaN : {false, true}) {
      ValueSamples samples = randomSamples(random, m + 4, withNaN);
      const ValueSamples input = samples;
      // The range is half open, [2, 2 + m), with two guard samples on either side that must not
      // change; m = 0 makes it empty.
      sampleHeapSort(comparePair<double>, std::span<RankValuePair>(samples), 2, 2 + m);
      EXPECT_EQ(text({samples[0], samples[1], samples[m + 2], samples[m + 3]}),
                text({input[0], input[1], input[m + 2], input[m + 3]}));
      const ValueSamples range(samples.begin() + 2, samples.begin() + 2 + m);
      EXPECT_TRUE(samePermutation(range, ValueSamples(input.begin() + 2, input.begin() + 2 + m))) << m;
      EXPECT_TRUE(std::is_sorted(range.begin(), range.end(), rankLess)) << m;
      if (!withNaN) {
        EXPECT_TRUE(std::is_sorted(range.begin(), range.end(), [](auto& a, auto& b) {
          return comparePair(a, b) == Ordering::Less;
        })) << m;
      }
    }
  }
}

}  // namespace
}  // namespace vantu
