/*
 * Checks how a Metric is turned into text by showMetric and parsed back by readsMetric, and the
 * properties derived from its value: its ordering and whether it is preprocessable. Parsing works
 * on a prefix and returns the metric with the unread rest. It has two ways to fail: an empty
 * optional when no metric is named, and MatchingSpecNotApplicable when a matching prefix stands
 * before a metric that cannot take it. Mean recurs in these tests because its properties come from
 * the metric it wraps.
 */
#include "vantu/metrics/metric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantu {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

Metric mean(Metric inner) { return Mean{std::move(inner)}; }
// The default ExactMatch prints no prefix of its own, so multiLabel(1.0) is written
// MultiLabel-F1.0.
Metric multiLabel(double beta, MatchingSpecification spec = ExactMatch{}) {
  return MultiLabelFMeasure{beta, std::move(spec)};
}
// In nested calls of these builders the outermost one becomes the leftmost prefix:
// harden(smart(ExactMatch{})) is written Harden/Smart/.
MatchingSpecification cut(MatchingSpecification inner) { return CutLabel{std::move(inner)}; }
MatchingSpecification smart(MatchingSpecification inner) { return SmartMatch{std::move(inner)}; }
MatchingSpecification harden(MatchingSpecification inner) { return Harden{std::move(inner)}; }

// A metric with its canonical text. The pair is used in both directions, so the text must be what
// showMetric prints and not just something readsMetric accepts: F1 is read as FMeasure{1.0} but
// printed as F1.0.
struct TextCase {
  Metric metric;
  std::string text;
};

// One of every case, and the parameters whose text is easy to get wrong.
const std::vector<TextCase>& metricTexts() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Betas keep a decimal point, and 0.05 and 12345678.9 switch to exponent form (5.0e-2 and
  // 1.23456789e7). The hashed metrics leave out their parameter when it is 10, but print others, 0
  // included.
  static const std::vector<TextCase> cases = {
      {RMSE{}, "RMSE"},
      {MSE{}, "MSE"},
      {Pearson{}, "Pearson"},
      {Spearman{}, "Spearman"},
      {BLEU{}, "BLEU"},
      {GLEU{}, "GLEU"},
      {WER{}, "WER"},
      {CER{}, "CER"},
      {Accuracy{}, "Accuracy"},
      {ClippEU{}, "ClippEU"},
      {FMeasure{1.0}, "F1.0"},
      {FMeasure{0.5}, "F0.5"},
      {FMeasure{2.0}, "F2.0"},
      {FMeasure{0.05}, "F5.0e-2"},
      {FMeasure{12345678.9}, "F1.23456789e7"},
      {FMeasure{-1.0}, "F-1.0"},
      {FMeasure{0.0}, "F0.0"},
      {FMeasure{kInfinity}, "FInfinity"},
      {FMeasure{-kInfinity}, "F-Infinity"},
      {MacroFMeasure{1.0}, "Macro-F1.0"},
      {NMI{}, "NMI"},
      {LogLossHashed{10}, "LogLossHashed"},
      {LogLossHashed{12}, "LogLossHashed12"},
      {LogLossHashed{0}, "LogLossHashed0"},
      {LogLossHashed{4294967295u}, "LogLossHashed4294967295"},
      {CharMatch{}, "CharMatch"},
      {MAP{}, "MAP"},
      {LogLoss{}, "LogLoss"},
      {Likelihood{}, "Likelihood"},
      {BIOF1{}, "BIO-F1"},
      {BIOF1Labels{}, "BIO-F1-Labels"},
      {TokenAccuracy{}, "TokenAccuracy"},
      {SegmentAccuracy{}, "SegmentAccuracy"},
      {LikelihoodHashed{10}, "LikelihoodHashed"},
      {LikelihoodHashed{20}, "LikelihoodHashed20"},
      {MAE{}, "MAE"},
      {SMAPE{}, "SMAPE"},
      {multiLabel(1.0), "MultiLabel-F1.0"},
      {multiLabel(1.0, FuzzyMatch{}), "Fuzzy/MultiLabel-F1.0"},
      {multiLabel(2.0, cut(FuzzyMatch{})), "CutLabel/Fuzzy/MultiLabel-F2.0"},
      {multiLabel(1.0, harden(smart(ExactMatch{}))), "Harden/Smart/MultiLabel-F1.0"},
      {multiLabel(0.5, harden(cut(smart(FuzzyMatch{})))),
       "Harden/CutLabel/Smart/Fuzzy/MultiLabel-F0.5"},
      {MultiLabelLogLoss{}, "MultiLabel-LogLoss"},
      {MultiLabelLikelihood{}, "MultiLabel-Likelihood"},
      {SoftFMeasure{1.0}, "Soft-F1.0"},
      {ProbabilisticMultiLabelFMeasure{1.0}, "Probabilistic-MultiLabel-F1.0"},
      {ProbabilisticSoftFMeasure{3.0}, "Probabilistic-Soft-F3.0"},
      {Soft2DFMeasure{1.0}, "Soft2D-F1.0"},
      {FLCFMeasure{1.0}, "FLC-F1.0"},
      {mean(WER{}), "Mean/WER"},
      {mean(mean(CER{})), "Mean/Mean/CER"},
      {mean(multiLabel(1.0, cut(ExactMatch{}))), "Mean/CutLabel/MultiLabel-F1.0"},
      {mean(LogLossHashed{7}), "Mean/LogLossHashed7"},
  };
  return cases;
}

TEST(MetricText, PrintsEveryMetricAndReadsItBack) {
  // One flag per alternative of the variant. A metric added there without a row in metricTexts
  // leaves its flag false and fails the last loop.
  std::vector<bool> caseSeen(std::variant_size_v<Metric::variant>, false);
  for (const TextCase& c : metricTexts()) {
    caseSeen[c.metric.index()] = true;
    EXPECT_EQ(showMetric(c.metric), c.text);
    const auto reading = readsMetric(c.text);
    ASSERT_TRUE(reading.has_value()) << c.text;
    EXPECT_EQ(reading->first, c.metric) << c.text;
    EXPECT_EQ(reading->second, "") << c.text;
  }
  for (std::size_t i = 0; i < caseSeen.size(); ++i) EXPECT_TRUE(caseSeen[i]) << "case " << i;
}

// NaN is unequal to itself, so the == comparison of the table test would fail for it; std::isnan
// takes its place. Infinite betas compare equal and can stay in the table.
TEST(MetricText, NotANumberBetaRoundTrips) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(showMetric(FMeasure{nan}), "FNaN");
  const auto reading = readsMetric("FNaN");
  ASSERT_TRUE(reading.has_value());
  ASSERT_TRUE(std::holds_alternative<FMeasure>(reading->first));
  EXPECT_TRUE(std::isnan(std::get<FMeasure>(reading->first).beta));
}

TEST(MetricText, ReadsTheMetricAtTheStartAndLeavesTheRest) {
  struct Case {
    std::string text;
    Metric metric;
    std::string rest;
  };
  // A point or an e without digits after it is left over, as in F1. and F1.5e. Exponents beyond
  // the range of double give infinity or 0. A hashed parameter wraps modulo 2^32: -1 becomes
  // 4294967295, and 4294967306 - 4294967296 = 10. The numbers 1.5 and 1e3 are not integers, so
  // they stay unread as a whole and the default 10 stands. An incomplete long name falls back to a
  // shorter one: LogLossHash is LogLoss with Hash left.
  const Case cases[] = {
      {"F1", FMeasure{1.0}, ""},
      {"F1.", FMeasure{1.0}, "."},
      {"F1.5e", FMeasure{1.5}, "e"},
      {"F2E+1x", FMeasure{20.0}, "x"},
      {"F1e-2", FMeasure{0.01}, ""},
      {"F007", FMeasure{7.0}, ""},
      {"F1e400", FMeasure{kInfinity}, ""},
      {"F-1e400", FMeasure{-kInfinity}, ""},
      {"F1e-400", FMeasure{0.0}, ""},
      {"F0.000001e-320", FMeasure{0.0}, ""},
      {"F1" + std::string(400, '0'), FMeasure{kInfinity}, ""},
      {"RMSE:ls", RMSE{}, ":ls"},
      {"RMSEx", RMSE{}, "x"},
      {"RMSE :l", RMSE{}, " :l"},
      {"LogLossHashed10", LogLossHashed{10}, ""},
      {"LogLossHashed:l", LogLossHashed{10}, ":l"},
      {"LogLossHashed-1", LogLossHashed{4294967295u}, ""},
      {"LogLossHashed4294967306", LogLossHashed{10}, ""},  // modulo 2^32
      {"LogLossHashed1.5", LogLossHashed{10}, "1.5"},
      {"LogLossHashed1e3", LogLossHashed{10}, "1e3"},
      {"LogLossHashed12.", LogLossHashed{12}, "."},
      {"LogLossHashed-", LogLossHashed{10}, "-"},
      {"LikelihoodHashed5 ", LikelihoodHashed{5}, " "},
      {"LogLossHash", LogLoss{}, "Hash"},
      {"LogLossHashe", LogLoss{}, "Hashe"},
      {"LikelihoodHash", Likelihood{}, "Hash"},
      {"Likelihood", Likelihood{}, ""},
      {"BIO-F1-Lab", BIOF1{}, "-Lab"},
      {"BIO-F1-Labels:s", BIOF1Labels{}, ":s"},
      {"Mean/MultiLabel-F1:s", mean(multiLabel(1.0)), ":s"},
      {"Mean/Mean/WER", mean(mean(WER{})), ""},
      {"Fuzzy/CutLabel/MultiLabel-F1", multiLabel(1.0, FuzzyMatch{}), ""},
      {"Harden/Smart/MultiLabel-F1:l", multiLabel(1.0, harden(smart(ExactMatch{}))), ":l"},
      {"FLC-F2", FLCFMeasure{2.0}, ""},
  };
  for (const Case& c : cases) {
    const auto reading = readsMetric(c.text);
    ASSERT_TRUE(reading.has_value()) << c.text;
    // Comparing the metric as well as the rest shows prefixes that are consumed without effect:
    // Fuzzy/CutLabel/MultiLabel-F1 yields plain FuzzyMatch.
    EXPECT_EQ(reading->first, c.metric) << c.text << " read as " << showMetric(reading->first);
    EXPECT_EQ(reading->second, c.rest) << c.text;
  }
}

// Names are case-sensitive and leading blanks are not skipped. A beta in digits needs one before
// the point and takes no plus sign, so F.5 and F+1 fail. Smart/XYZ belongs here too, because the
// exception of the next test requires a metric after the prefix.
TEST(MetricText, TextsThatNameNoMetricGiveNoReading) {
  const char* const texts[] = {
      "",         "rmse",  " RMSE",  "XYZ",       "Mean",        "Mean/",        "Mean/XYZ",
      "F",        "Fx",    "F.5",    "F+1",       "F 1",         "Macro-F",      "FLC-0.5",
      "FLC-F",    "Fuzzy", "Fuzzy/", "Smart/XYZ", "MultiLabel-", "MultiLabel-L", "Soft-",
      "Soft2D-F", "MA",    "BIO-",   "(RMSE)",
  };
  for (const char* text : texts) EXPECT_FALSE(readsMetric(text).has_value()) << text;
}

// The message quotes the metric as showMetric prints it, so F1 comes back as F1.0, and it quotes
// just the part after the matching prefix: Mean/Smart/LogLossHashed3 names LogLossHashed3. A Mean
// that follows the prefix is refused even with a multi-label metric inside.
TEST(MetricText, MatchingPrefixOnAnotherMetricIsAnError) {
  const std::pair<std::string, std::string> cases[] = {
      {"Harden/RMSE", "RMSE"},
      {"Fuzzy/Mean/MultiLabel-F1", "Mean/MultiLabel-F1.0"},
      {"CutLabel/Probabilistic-MultiLabel-F1", "Probabilistic-MultiLabel-F1.0"},
      {"Mean/Smart/LogLossHashed3", "LogLossHashed3"},
  };
  for (const auto& [text, quoted] : cases) {
    try {
      readsMetric(text);
      // Reached when nothing was thrown. An exception of another type passes the handler below and
      // is reported by GoogleTest as a failure.
      ADD_FAILURE() << text << " was read";
    } catch (const MatchingSpecNotApplicable& e) {
      EXPECT_EQ(std::string(e.what()),
                "Matching specification cannot be applied to the " + quoted + " metric");
    }
  }
}

// Between them the two lists cover the same alternatives as metricTexts, but nothing here checks
// that, so a new metric has to be added by hand. Mean takes the ordering of the metric inside,
// also when nested twice, as in mean(mean(CER{})).
TEST(MetricOrdering, LowerIsBetterExactlyForErrorsAndLosses) {
  const Metric lowerIsBetter[] = {
      RMSE{},
      MSE{},
      WER{},
      CER{},
      LogLossHashed{10},
      LogLossHashed{3},
      LogLoss{},
      MAE{},
      SMAPE{},
      MultiLabelLogLoss{},
      mean(MAE{}),
      mean(mean(CER{})),
  };
  // Beta does not affect the ordering: 0.0 and -3.0 give the same direction as 1.0.
  const Metric higherIsBetter[] = {
      Pearson{},
      Spearman{},
      BLEU{},
      GLEU{},
      Accuracy{},
      ClippEU{},
      FMeasure{1.0},
      FMeasure{0.0},
      FMeasure{-3.0},
      MacroFMeasure{1.0},
      NMI{},
      CharMatch{},
      MAP{},
      Likelihood{},
      BIOF1{},
      BIOF1Labels{},
      TokenAccuracy{},
      SegmentAccuracy{},
      LikelihoodHashed{10},
      multiLabel(1.0),
      multiLabel(1.0, harden(FuzzyMatch{})),
      MultiLabelLikelihood{},
      SoftFMeasure{1.0},
      ProbabilisticMultiLabelFMeasure{1.0},
      ProbabilisticSoftFMeasure{1.0},
      Soft2DFMeasure{1.0},
      FLCFMeasure{1.0},
      mean(multiLabel(1.0, FuzzyMatch{})),
      mean(mean(BLEU{})),
  };
  for (const Metric& m : lowerIsBetter) {
    EXPECT_EQ(getMetricOrdering(m), MetricOrdering::TheLowerTheBetter) << showMetric(m);
  }
  for (const Metric& m : higherIsBetter) {
    EXPECT_EQ(getMetricOrdering(m), MetricOrdering::TheHigherTheBetter) << showMetric(m);
  }
}

// With WER inside, Mean is preprocessable; with RMSE inside, it is not. Related names do not imply
// the same answer: ProbabilisticSoftFMeasure gives true and SoftFMeasure false.
TEST(IsPreprocessable, FollowsTheInnerMetricOfMean) {
  struct Case {
    Metric metric;
    bool preprocessable;
  } cases[] = {
      {BLEU{}, true},
      {CharMatch{}, true},
      {SegmentAccuracy{}, true},
      {MultiLabelFMeasure{1.0}, true},
      {ProbabilisticSoftFMeasure{1.0}, true},
      {RMSE{}, false},
      {FMeasure{1.0}, false},
      {LogLossHashed{}, false},
      {SoftFMeasure{1.0}, false},
      {Mean{Indirect<Metric>(Metric(WER{}))}, true},
      {Mean{Indirect<Metric>(Metric(MultiLabelFMeasure{1.0}))}, true},
      {Mean{Indirect<Metric>(Metric(RMSE{}))}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPreprocessable(c.metric), c.preprocessable) << showMetric(c.metric);
}

}  // namespace
}  // namespace vantu
