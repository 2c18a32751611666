/*
 * Checks the chain from a runtime Metric through toHelper to an AMetric, through toSingletonMetric
 * to an SAMetric, and from that tag through visitKind to the traits that parse and score items.
 * The three variants share one order of alternatives, which the position test holds fixed.
 * Parameters such as beta are lost on the way, while the matching specification of
 * MultiLabelFMeasure survives whole. Mean has no place in the chain.
 */
#include "vantu/metrics/metric_kinds.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {
namespace {

// Listed in the order of the variant's alternatives, since the position test compares an element's
// place here with its index().
std::vector<Metric> everyMetricButMean() {
  return {RMSE{}, MSE{}, Pearson{}, Spearman{}, BLEU{}, GLEU{}, WER{}, CER{}, Accuracy{}, ClippEU{},
          FMeasure{1.0}, MacroFMeasure{1.0}, NMI{}, LogLossHashed{10}, CharMatch{}, MAP{}, LogLoss{},
          Likelihood{}, BIOF1{}, BIOF1Labels{}, TokenAccuracy{}, SegmentAccuracy{},
          LikelihoodHashed{10}, MAE{}, SMAPE{}, MultiLabelFMeasure{1.0, ExactMatch{}},
          MultiLabelLogLoss{}, MultiLabelLikelihood{}, SoftFMeasure{1.0},
          ProbabilisticMultiLabelFMeasure{1.0}, ProbabilisticSoftFMeasure{1.0}, Soft2DFMeasure{1.0},
          FLCFMeasure{1.0}};
}

TEST(MetricKinds, EveryMetricKeepsItsPosition) {
  const std::vector<Metric> metrics = everyMetricButMean();
  ASSERT_EQ(metrics.size(), 33u);
  for (std::size_t k = 0; k < metrics.size(); ++k) {
    // Ties the list to Metric before the other variants are compared with it: BLEU is element 4,
    // so its index must be 4.
    ASSERT_EQ(metrics[k].index(), k);
    const AMetric kind = toHelper(metrics[k]);
    EXPECT_EQ(kind.index(), k);
    EXPECT_EQ(toSingletonMetric(kind).index(), k);
  }
}

TEST(MetricKinds, ParametersThatChangeNoItemAreDropped) {
  EXPECT_EQ(toHelper(FMeasure{1.0}), toHelper(FMeasure{2.0}));
  EXPECT_EQ(toHelper(LogLossHashed{10}), toHelper(LogLossHashed{20}));
  EXPECT_EQ(toSingletonMetric(toHelper(Soft2DFMeasure{0.5})), SAMetric(SASoft2DFMeasure{}));
}

TEST(MetricKinds, MultiLabelKeepsItsWholeMatchingSpecification) {
  EXPECT_EQ(toHelper(MultiLabelFMeasure{1.0, ExactMatch{}}), AMetric(AMultiLabelFMeasure{ExactMatch{}}));
  EXPECT_EQ(toSingletonMetric(toHelper(MultiLabelFMeasure{2.0, FuzzyMatch{}})),
            SAMetric(SAMultiLabelFMeasure{SFuzzyMatch{}}));

  const MatchingSpecification nested = CutLabel{MatchingSpecification(SmartMatch{MatchingSpecification(ExactMatch{})})};
  // Beta is dropped, but the nested levels are converted one by one, from CutLabel to SCutLabel
  // down to ExactMatch to SExactMatch.
  const SAMetric tag = toSingletonMetric(toHelper(MultiLabelFMeasure{1.0, nested}));
  const SMatchingSpecification expected =
      SCutLabel{SMatchingSpecification(SSmartMatch{SMatchingSpecification(SExactMatch{})})};
  ASSERT_TRUE(std::holds_alternative<SAMultiLabelFMeasure>(tag));
  EXPECT_EQ(std::get<SAMultiLabelFMeasure>(tag).matchingSpecification, expected);
  // The way back: traits built from the tag must restore the runtime specification that went in.
  EXPECT_EQ(KindTraits<SAMultiLabelFMeasure>(std::get<SAMultiLabelFMeasure>(tag)).matchingSpecification,
            nested);
}

TEST(MetricKinds, MeanHasNoKind) {
  EXPECT_THROW(toHelper(Mean{Metric(WER{})}), std::logic_error);
}

TEST(VisitKind, SelectsTheTraitsOfTheTag) {
  // The step of the kind that the runtime tag names, on items parsed by that kind.
  const auto scoreOf = [](const SAMetric& tag, std::string_view expected, std::string_view output) {
    // The explicit return type is needed because the branches return both string literals and
    // std::string, which a deduced type could not unite.
    return visitKind(tag, [&](const auto& traits) -> std::string {
      using Traits = std::decay_t<decltype(traits)>;
      const auto e = Traits::parseExpected(expected);
      const auto o = Traits::parseOutput(output);
      // Alternative 0 is the parsed item; another index counts as a parse failure, and std::get<0>
      // below relies on this check.
      if (e.index() != 0 || o.index() != 0) return "unparsable";
      const auto value = traits.step(std::get<0>(e), std::get<0>(o));
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>) {
        return std::to_string(value);
      } else {
        return "other";
      }
    });
  };
  // (3 - 1)^2 = 4 here and |3 - 1| = 2 below, so the same items show which step ran.
  EXPECT_EQ(scoreOf(SARMSE{}, "3", "1"), "4.000000");
  EXPECT_EQ(scoreOf(SAMAE{}, "3", "1"), "2.000000");
  EXPECT_EQ(scoreOf(SAAccuracy{}, "x", "x"), "1.000000");
  EXPECT_EQ(scoreOf(SAFMeasure{}, "1", "1"), "other");
  // The output 1 was accepted just above, so it is the expected 2 that does not parse.
  EXPECT_EQ(scoreOf(SAFMeasure{}, "2", "1"), "unparsable");
  EXPECT_EQ(scoreOf(SAMultiLabelFMeasure{SExactMatch{}}, "a", "a"), "other");
}

}  // namespace
}  // namespace vantu
