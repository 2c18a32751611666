/*
 * Checks the sample data that sampleChallengeData supplies for a metric: the train, dev and test
 * texts and the optional column headers. One table tells the samples apart by a single line,
 * another shows which metrics share one, and further tests cover samples built partly from others.
 * The rest holds every sample to common rules of form, such as equal line counts of input and
 * expected text. The metrics without a sample and the .gitignore text are checked at the end.
 */
#include "vantu/challenge/sample_challenge_data.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/utf8.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

// Takes and returns a Metric, so calls can be nested, as in mean(mean(CER{})).
Metric mean(Metric inner) { return Mean{std::move(inner)}; }

// If the sample is missing, this records a failure naming the metric and returns an empty sample,
// so the caller never dereferences an empty optional.
SampleChallengeData sampleOf(const Metric& metric) {
  const std::optional<SampleChallengeData> sample = sampleChallengeData(metric);
  EXPECT_TRUE(sample.has_value()) << showMetric(metric);
  return sample.value_or(SampleChallengeData{});
}

std::size_t lineCount(std::string_view text) { return support::splitLines(text).size(); }

// One metric of every case, with a parameter where it has one.
const std::vector<Metric>& everyMetricWithASample() {
  // Built once and returned by reference. FLCFMeasure is absent because it has no sample, and
  // sampleOf would record a failure for it. A metric that gains a sample has to be added here to
  // come under the checks of form.
  static const std::vector<Metric> metrics = {
      RMSE{}, MSE{}, Pearson{}, Spearman{}, BLEU{}, GLEU{}, WER{}, CER{}, Accuracy{}, ClippEU{},
      FMeasure{1.0}, MacroFMeasure{1.0}, NMI{}, LogLossHashed{10}, CharMatch{}, MAP{}, LogLoss{},
      Likelihood{}, BIOF1{}, BIOF1Labels{}, TokenAccuracy{}, SegmentAccuracy{}, LikelihoodHashed{10},
      MAE{}, SMAPE{}, MultiLabelFMeasure{1.0}, MultiLabelLogLoss{}, MultiLabelLikelihood{},
      SoftFMeasure{1.0}, ProbabilisticMultiLabelFMeasure{1.0}, ProbabilisticSoftFMeasure{1.0},
      Soft2DFMeasure{1.0}, mean(WER{})};
  return metrics;
}

TEST(SampleChallengeDataTest, EachMetricFamilyHasItsSample) {
  // The first expected line of the test set tells the samples apart.
  const struct {
    Metric metric;
    std::string_view firstTestExpected;
  } cases[] = {
      {RMSE{}, "0.11"},
      {SMAPE{}, "0.11"},
      {BLEU{}, "na ka huaina e te atua te marama ko te awatea , a ko te pouri i huaina e ia ko te po"},
      {WER{}, "na ka huaina e te atua te marama ko te awatea , a ko te pouri i huaina e ia ko te po"},
      {GLEU{}, "She has a black cat"},
      {CER{}, "esse est percipi"},
      {Accuracy{}, "N"},
      {ClippEU{}, "3/0,0,100,100/10"},
      {FMeasure{1.0}, "0"},
      {MacroFMeasure{1.0}, "pl"},
      {NMI{}, "en"},
      {LogLossHashed{10}, "ma"},
      {CharMatch{}, "paralyzed by practice"},
      {MAP{}, "trolley"},
      {LogLoss{}, "1.0"},
      {BIOF1{}, "B-firstname/ZOFIA B-surname/KOWALSKI"},
      {TokenAccuracy{}, "* V N"},
      {SegmentAccuracy{}, "N:1-6 N:8-10 V:12-13 A:15-17"},
      {MultiLabelFMeasure{1.0}, "person/1,3 first-name/1 surname/3"},
      {MultiLabelLogLoss{}, "SADNESS"},
      {SoftFMeasure{1.0}, ""},
      {Soft2DFMeasure{1.0}, "foo:3/0,0,100,100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(showMetric(c.metric));
    EXPECT_EQ(support::splitLines(sampleOf(c.metric).testExpected).front(), c.firstTestExpected);
  }
}

TEST(SampleChallengeDataTest, MetricsThatShareASampleGetTheSameFiles) {
  // Parameters do not affect the choice: other numbers, or another way of matching labels, still
  // give the same files. Mean takes the sample of the metric inside it, at any depth shown here,
  // so mean(WER) leads to the sample that WER shares with BLEU.
  const struct {
    Metric metric;
    Metric sameAs;
  } cases[] = {
      {mean(MultiLabelFMeasure{1.0}), MultiLabelFMeasure{1.0}},
      {mean(mean(CER{})), CER{}},
      {mean(WER{}), BLEU{}},
      {LikelihoodHashed{20}, LogLossHashed{10}},
      {LogLossHashed{4}, LogLossHashed{10}},
      {ProbabilisticMultiLabelFMeasure{2.0}, MultiLabelFMeasure{1.0}},
      {MultiLabelFMeasure{0.5, FuzzyMatch{}}, MultiLabelFMeasure{1.0}},
      {MultiLabelFMeasure{1.0, CutLabel{MatchingSpecification{ExactMatch{}}}}, MultiLabelFMeasure{1.0}},
      {MultiLabelFMeasure{1.0, SmartMatch{MatchingSpecification{ExactMatch{}}}}, MultiLabelFMeasure{1.0}},
      {MultiLabelFMeasure{1.0, Harden{MatchingSpecification{ExactMatch{}}}}, MultiLabelFMeasure{1.0}},
      {ProbabilisticSoftFMeasure{0.25}, SoftFMeasure{1.0}},
      {SoftFMeasure{2.0}, SoftFMeasure{1.0}},
      {FMeasure{2.0}, FMeasure{1.0}},
      {MacroFMeasure{0.25}, MacroFMeasure{1.0}},
      {Soft2DFMeasure{3.0}, Soft2DFMeasure{1.0}},
      {MultiLabelLikelihood{}, MultiLabelLogLoss{}},
      {Likelihood{}, LogLoss{}},
      {BIOF1Labels{}, BIOF1{}},
      {Spearman{}, RMSE{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(showMetric(c.metric));
    // The samples are compared as a whole, not just by their first line.
    EXPECT_EQ(sampleOf(c.metric), sampleOf(c.sameAs));
  }
}

TEST(SampleChallengeDataTest, MixedSamples) {
  const SampleChallengeData gleu = sampleOf(GLEU{});
  // A copy of the BLEU sample is changed in its two test texts only. Its equality with the GLEU
  // sample shows that train, dev and headers are shared between the two.
  SampleChallengeData bleuWithGleuTests = sampleOf(BLEU{});
  bleuWithGleuTests.testIn = "Hänellä on musta kissa.\n";
  bleuWithGleuTests.testExpected = "She has a black cat\n";
  EXPECT_EQ(gleu, bleuWithGleuTests);

  // Soft2D-F reads the documents of the ClippEU sample with clippings of its own.
  const SampleChallengeData soft2d = sampleOf(Soft2DFMeasure{1.0});
  const SampleChallengeData clippEu = sampleOf(ClippEU{});
  EXPECT_EQ(soft2d.devIn, clippEu.devIn);
  EXPECT_EQ(soft2d.testIn, clippEu.testIn);
  EXPECT_EQ(soft2d.inHeader, clippEu.inHeader);
  // The first line is empty, meaning a document without clippings. It has to stay, because the
  // expected lines are matched with the input lines by position.
  EXPECT_EQ(soft2d.devExpected, "\n10/10,20,30,100 3/0,50,500,500\n");
  EXPECT_EQ(soft2d.train, "2/0,0,10,150\tfoo.djvu\n1/30,40,100,1000\tbar.djvu\n");

  const SampleChallengeData planets = sampleOf(RMSE{});
  // Only the input is the same for dev and test here; this says nothing about the expected values.
  EXPECT_EQ(planets.testIn, planets.devIn);
}

TEST(SampleChallengeDataTest, HeadersOnlyWhereTheSampleHasThem) {
  // Both headers are optional and independent of each other: these metrics have none, MAP has only
  // the input header, and RMSE has both.
  for (const Metric& metric : {Metric{BLEU{}}, Metric{GLEU{}}, Metric{WER{}}}) {
    EXPECT_FALSE(sampleOf(metric).inHeader.has_value());
    EXPECT_FALSE(sampleOf(metric).outHeader.has_value());
  }
  EXPECT_EQ(sampleOf(MAP{}).inHeader, (ColumnNames{"Dialect", "PolishPhrase"}));
  EXPECT_FALSE(sampleOf(MAP{}).outHeader.has_value());
  EXPECT_EQ(sampleOf(RMSE{}).inHeader, (ColumnNames{"OrbitalPeriod", "OrbitalEccentricity", "NumberOfMoons"}));
  EXPECT_EQ(sampleOf(RMSE{}).outHeader, ColumnNames{"Mass"});
  // The count stands in for the full list of column names, so a changed name would not be noticed
  // here.
  EXPECT_EQ(sampleOf(FMeasure{1.0}).inHeader->size(), 19u);
}

TEST(SampleChallengeDataTest, InputAndExpectedTextsAgree) {
  for (const Metric& metric : everyMetricWithASample()) {
    SCOPED_TRACE(showMetric(metric));
    const SampleChallengeData sample = sampleOf(metric);
    // Line i of the expected text answers line i of the input, so a missing line would shift the
    // pairs after it.
    EXPECT_EQ(lineCount(sample.devIn), lineCount(sample.devExpected));
    EXPECT_EQ(lineCount(sample.testIn), lineCount(sample.testExpected));
    // The views point into `sample`, which is a named local for that reason: it outlives the loop.
    for (const std::string_view text :
         {sample.train, sample.devIn, sample.devExpected, sample.testIn, sample.testExpected}) {
      // Each text must end with a newline, and no line may end with a blank, a tab or a carriage
      // return. Empty lines are allowed, since some samples need them.
      EXPECT_TRUE(text.ends_with('\n')) << text;
      for (const std::string_view line : support::splitLines(text)) {
        EXPECT_FALSE(line.ends_with(' ') || line.ends_with('\r') || line.ends_with('\t')) << line;
      }
    }
  }
  // Fixed counts catch what the comparison above cannot: a line lost from the input and the
  // expected text alike.
  EXPECT_EQ(lineCount(sampleOf(NMI{}).devIn), 3u);
  EXPECT_EQ(lineCount(sampleOf(NMI{}).testIn), 5u);
  EXPECT_EQ(lineCount(sampleOf(GLEU{}).testIn), 1u);
  EXPECT_EQ(lineCount(sampleOf(MultiLabelFMeasure{1.0}).testExpected), 3u);
}

// Calls sampleChallengeData directly, because sampleOf would record the missing sample as a
// failure. Wrapping the metric in Mean does not produce a sample either.
TEST(SampleChallengeDataTest, NoSampleForFlcF) {
  EXPECT_FALSE(sampleChallengeData(FLCFMeasure{1.0}).has_value());
  EXPECT_FALSE(sampleChallengeData(mean(FLCFMeasure{1.0})).has_value());
}

TEST(SampleChallengeDataTest, GitignoreEndsWithTheTokenFile) {
  // The whole text is compared, including the empty first line, so a new pattern in .gitignore has
  // to be added here too.
  EXPECT_EQ(gitignoreContents(), "\n*~\n*.swp\n*.bak\n*.pyc\n*.o\n.DS_Store\n.token\n");
}

}  // namespace
}  // namespace vantu
