/*
 * Checks the last stage of a metric, where values already computed for single items are folded
 * into one score. Each test feeds such values to a step obtained from continueVantuCalculations,
 * through consume and then finish, using the finalValue helpers. One helper takes a concrete
 * metric type and the other a Metric whose kind is known only at run time. Scores are compared
 * with exact equality, so even a change in the order of floating-point operations can break a
 * test.
 */
#include "vantu/metrics/final_calculation.hpp"

#include "vantu/metrics/metric_kinds.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using Triple = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
using Weighted = std::tuple<double, std::int64_t, std::int64_t>;
using Labels = ClassesInvolved;

// The final step of the metric's kind fed with the values.
template <typename Value, typename M>
  requires(!std::is_same_v<M, Metric>)
double finalValue(const M& metric, const std::vector<Value>& values) {
  // The tag selects the step by type, while the metric object supplies parameters such as beta. A
  // new step is made on each call, so no sums carry over between cases.
  auto step = continueVantuCalculations(TagOfMetric<M>{}, metric);
  for (const Value& value : values) step.consume(value);
  return step.finish();
}

// The same for a metric known at run time.
template <typename Value>
double finalValue(const Metric& metric, const std::vector<Value>& values) {
  // The lambda has to compile for kinds whose steps take other value types, so the `if constexpr`
  // discards those bodies; a plain `if` would still try to compile their consume calls.
  return visitKind(toSingletonMetric(toHelper(metric)), [&]<typename Traits>(const Traits&) -> double {
    using Tag = typename Traits::Tag;
    if constexpr (HasFinalStep<Traits> && std::is_same_v<typename Traits::Value, Value>) {
      auto step = continueVantuCalculations(Tag{}, std::get<MetricOfTag<Tag>>(metric));
      for (const Value& value : values) step.consume(value);
      return step.finish();
    } else {
      // FAIL() returns void and cannot be used in a function returning double, so the mismatch is
      // recorded and 0.0 merely fills the return.
      ADD_FAILURE() << "no final step over these values for " << showMetric(metric);
      return 0.0;
    }
  });
}

// The values are averaged and the mean is then transformed by kind. RMSE takes the root, sqrt(5 /
// 2) = 1.58; the likelihoods take exp(-mean), so ln 2 gives 0.5 and infinity gives 0; SMAPE
// multiplies by 100, turning 0.25 into 25.
TEST(FinalCalculation, MeanFamily) {
  struct Case {
    const char* name;
    Metric metric;
    std::vector<double> values;
    double expected;
  };
  const Case cases[] = {
      {"rmse", RMSE{}, {1.0, 4.0}, 1.5811388300841898},
      {"mse", MSE{}, {0.5, 1.0, 0.0}, 0.5},
      {"accuracy", Accuracy{}, {1.0, 0.0, 1.0, 1.0}, 0.75},
      {"likelihood of ln 2", Likelihood{}, {0.6931471805599453}, 0.5},
      {"likelihood of infinity", Likelihood{}, {INFINITY}, 0.0},
      {"multi-label likelihood", MultiLabelLikelihood{}, {0.0}, 1.0},
      {"mae single", MAE{}, {0.3}, 0.3},
      {"smape", SMAPE{}, {0.0, 0.5}, 25.0},
      {"log loss", LogLoss{}, {0.25, 0.75}, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finalValue(c.metric, c.values), c.expected) << c.name;
  }
}

TEST(FinalCalculation, EmptyStreams) {
  const Metric meanKinds[] = {RMSE{}, MSE{}, Accuracy{}, MAP{}, LogLoss{}, Likelihood{}, SegmentAccuracy{},
                              MAE{}, SMAPE{}, MultiLabelLogLoss{}, MultiLabelLikelihood{}};
  for (const Metric& metric : meanKinds) {
    // A mean over no items is NaN, which never equals itself, hence isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(finalValue<double>(metric, {}))) << showMetric(metric);
  }
  for (double beta : {1.0, 2.0, 0.25, 0.5}) {
    EXPECT_EQ(finalValue<Triple>(FMeasure{beta}, {}), 1.0);
    EXPECT_EQ(finalValue<Weighted>(MultiLabelFMeasure{beta}, {}), 1.0);
    EXPECT_EQ(finalValue<Weighted>(SoftFMeasure{beta}, {}), 1.0);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // template argument list.
    EXPECT_EQ((finalValue<std::tuple<double, double, std::int64_t, std::int64_t>>(FLCFMeasure{beta}, {})), 1.0);
  }
  EXPECT_EQ(finalValue<Triple>(ClippEU{}, {}), 1.0);
  EXPECT_EQ(finalValue<Triple>(BIOF1{}, {}), 1.0);
  EXPECT_EQ((finalValue<std::array<std::int64_t, 9>>(BLEU{}, {})), 1.0);
  EXPECT_EQ((finalValue<CountPair>(GLEU{}, {})), 1.0);
  EXPECT_EQ(finalValue<CountPair>(WER{}, {}), 1.0);
  EXPECT_EQ(finalValue<CountPair>(CER{}, {}), 1.0);
  // These three give NaN, unlike the scores built from summed counts above, which treat an empty
  // stream as perfect.
  EXPECT_TRUE(std::isnan((finalValue<std::tuple<mpz_class, mpz_class, mpz_class>>(Soft2DFMeasure{1.0}, {}))));
  EXPECT_TRUE(std::isnan(finalValue<Labels>(MacroFMeasure{1.0}, {})));
  EXPECT_TRUE(std::isnan((finalValue<std::pair<std::string, std::string>>(NMI{}, {}))));
}

// The sums are matches, expected count and output count. For (2, 4, 3) recall is 2/4 and precision
// 2/3, so F1 is 4/7 = 0.571; ClippEU agrees with beta 2, 10/19 = 0.526. No matches against a
// nonzero count gives 0, while all zeros gives 1.
TEST(FinalCalculation, FScoresFromSums) {
  struct Case {
    Metric metric;
    Triple sums;
    double expected;
  };
  const Case cases[] = {
      {FMeasure{1.0}, {0, 3, 0}, 0.0},
      {FMeasure{1.0}, {0, 0, 3}, 0.0},
      {FMeasure{1.0}, {0, 3, 3}, 0.0},
      {FMeasure{1.0}, {2, 4, 3}, 0.5714285714285714},
      {ClippEU{}, {2, 4, 3}, 0.5263157894736842},
      {FMeasure{0.25}, {2, 4, 3}, 0.6538461538461539},
      {BIOF1Labels{}, {2, 4, 3}, 0.5714285714285714},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finalValue<Triple>(c.metric, {c.sums}), c.expected) << showMetric(c.metric);
  }
  // The pairs (1, 1), (1, 0), (0, 1), (0, 0) as F-measure counts: sums (1, 2, 2).
  EXPECT_EQ(finalValue<Triple>(FMeasure{1.0}, {{1, 1, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}), 0.5);
  // Weighted matches add as doubles: (2.0, 3, 3) + (0.0, 1, 0).
  EXPECT_EQ(finalValue<Weighted>(MultiLabelFMeasure{1.0}, {{2.0, 3, 3}, {0.0, 1, 0}}), 0.5714285714285714);
  EXPECT_EQ(finalValue<Weighted>(SoftFMeasure{2.0}, {{2.0, 4, 3}}), 0.5263157894736842);
  // There are two matched weights, each with its own count: 1.5/3 and 2.0/4 are both 0.5, and so
  // is their F-score.
  EXPECT_EQ((finalValue<std::tuple<double, double, std::int64_t, std::int64_t>>(FLCFMeasure{1.0}, {{1.5, 2.0, 3, 4}})), 0.5);
  // Soft2D-F: the mean of the per-item F-scores, 0.5 and 1.0.
  EXPECT_EQ((finalValue<std::tuple<mpz_class, mpz_class, mpz_class>>(
                Soft2DFMeasure{1.0}, {{50, 100, 100}, {0, 0, 0}})),
            0.75);
}

// The nine sums are the matched n-grams for n = 1 to 4, the expected length, then the output
// n-gram totals for n = 1 to 4. A 0/0 precision counts as 1, but 0 out of a nonzero total makes
// the score 0. Output shorter than expected is penalised: lengths 3 and 4 with perfect precisions
// give exp(1 - 4/3) = 0.717.
TEST(FinalCalculation, BleuScore) {
  using Sums = std::array<std::int64_t, 9>;
  struct Case {
    Sums sums;
    double expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 5, 0, 0, 0, 0}, 0.0},
      {{4, 3, 2, 1, 4, 4, 3, 2, 1}, 1.0},
      {{3, 2, 1, 0, 4, 3, 2, 1, 0}, 0.7165313105737893},
      {{3, 1, 0, 0, 4, 4, 3, 2, 1}, 0.0},
      {{1, 0, 0, 0, 1, 1, 0, 0, 0}, 1.0},
      {{9, 6, 4, 2, 12, 10, 9, 8, 7}, 0.44300069361967526},
      {{9, 6, 4, 2, 10, 10, 9, 8, 7}, 0.5410822690539396},
  };
  for (const Case& c : cases) EXPECT_EQ(bleuFinalScore(c.sums), c.expected);
  // The precisions come from summed counts, not from per-line scores.
  EXPECT_EQ(finalValue<Sums>(BLEU{}, {{4, 3, 2, 1, 4, 4, 3, 2, 1}, {5, 3, 1, 0, 8, 6, 5, 4, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0}}),
            bleuFinalScore({9, 6, 3, 1, 12, 10, 8, 6, 4}));
}

TEST(FinalCalculation, RatioMetrics) {
  using Pair = CountPair;
  EXPECT_EQ(finalValue<Pair>(GLEU{}, {{1, 2}, {0, 8}}), 0.1);
  EXPECT_EQ(finalValue<TokenAccuracyCounts>(TokenAccuracy{}, {TokenAccuracyCounts({3, 4})}), 0.75);
  EXPECT_THROW(finalValue<TokenAccuracyCounts>(TokenAccuracy{}, {TokenAccuracyCounts::mismatch()}),
               VantuException);
  EXPECT_EQ(finalValue<CountPair>(WER{}, {{3, 35}}), 0.08571428571428572);
  EXPECT_EQ(finalValue<CountPair>(CER{}, {{4, 27}}), 0.14814814814814814);
  EXPECT_EQ(finalValue<CountPair>(WER{}, {{3, 1}}), 3.0);
  EXPECT_EQ(finalValue<CountPair>(WER{}, {{2, 0}, {5, 0}}), 1.0);
}

// Builds the matched, expected and output classes of one item; the matched one is set only when
// both labels are equal. The null test must come first, because the comparison below reads the
// output's characters.
Labels classes(const char* expected, const char* output) {
  if (output == nullptr) return {std::nullopt, expected, std::nullopt};
  if (std::string(expected) == output) return {expected, expected, output};
  return {std::nullopt, expected, output};
}

// Each expected class gets its own F-score and these are averaged equally. With (a, a), (b, z) the
// scores are 1 for a and 0 for b, giving 0.5; z is never expected and does not enter the mean. A
// missing output still lowers recall.
TEST(FinalCalculation, MacroF) {
  struct Case {
    double beta;
    std::vector<std::pair<const char*, const char*>> items;
    double expected;
  };
  const Case cases[] = {
      {1.0, {{"a", "a"}, {"a", "b"}, {"b", "b"}}, 0.6666666666666666},
      {2.0, {{"a", "a"}, {"a", "b"}, {"b", "b"}}, 0.6944444444444444},
      {0.25, {{"a", "a"}, {"b", "b"}}, 1.0},
      {1.0, {{"a", "a"}, {"b", "z"}}, 0.5},
      {1.0, {{"a", "a"}, {"b", "a"}, {"c", "a"}}, 0.16666666666666666},
      {1.0, {{"a", nullptr}, {"a", "a"}}, 0.6666666666666666},
      {1.0, {{"A", "a"}}, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<Labels> values;
    for (const auto& [e, o] : c.items) values.push_back(classes(e, o));
    EXPECT_EQ(finalValue<Labels>(MacroFMeasure{c.beta}, values), c.expected);
  }
}

// Only the grouping matters, not the label names, so a/x and b/y pairs score 1. One class on a
// single side gives 0, but one class on both sides leaves no entropy to divide by and gives NaN.
TEST(FinalCalculation, Nmi) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(finalValue<Pair>(NMI{}, {{"a", "x"}, {"a", "x"}, {"b", "y"}, {"b", "y"}}), 1.0);
  EXPECT_EQ(finalValue<Pair>(NMI{}, {{"a", "x"}, {"a", "y"}, {"b", "x"}, {"b", "y"}}), 0.0);
  EXPECT_EQ(finalValue<Pair>(NMI{}, {{"a", "x"}, {"a", "y"}}), 0.0);
  EXPECT_TRUE(std::isnan(finalValue<Pair>(NMI{}, {{"a", "x"}, {"a", "x"}})));
}

}  // namespace
}  // namespace vantu
