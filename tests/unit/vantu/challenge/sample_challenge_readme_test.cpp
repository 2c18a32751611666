/*
 * Checks the README text made for a sample challenge against strings spelled out here, so a change
 * of wording in the generator has to be repeated in this table. The text is looked at in three
 * parts: the title block that header rebuilds, the body, and the closing directory listing that
 * directoryStructureText returns on its own. The listing is fetched once and then matched against
 * the end of whole READMEs, which ties the two functions together. Some metrics close with a
 * listing of their own, and those are compared line by line.
 */
#include "vantu/challenge/sample_challenge_readme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

// Returning Metric lets calls nest: in mean(mean(CER{})) the inner result is itself the argument
// of the outer Mean.
Metric mean(Metric inner) { return Mean{std::move(inner)}; }

// The underline length is passed in because it does not follow from the title: "English word for a
// Polish word" has 30 characters but a line of 48 signs.
std::string header(std::string_view title, std::size_t underline) {
  return "\n" + std::string(title) + "\n" + std::string(underline, '=') + "\n\n";
}

// The last two rows wrap a metric in Mean, once and twice, and expect the title of the wrapped
// metric, so the lookup has to go down through nested wrappers.
TEST(SampleChallengeReadmeTest, TitleAndUnderlineOfEveryVariant) {
  const struct {
    Metric metric;
    std::string_view title;
    std::size_t underline;
  } cases[] = {
      {RMSE{}, "Vantu sample challenge", 22},
      {FLCFMeasure{1.0}, "Vantu sample challenge", 22},
      {BLEU{}, "Vantu sample machine translation challenge", 42},
      {GLEU{}, "Vantu sample machine translation challenge", 42},
      {CER{}, "Vantu simple OCR challenge", 26},
      {Accuracy{}, "Vantu sample classification challenge", 37},
      {ClippEU{}, "Sample challenge for clipping rectangles", 40},
      {FMeasure{2.0}, "Vantu sample challenge — forecast high energy seismic bumps", 59},
      {MacroFMeasure{1.0}, "Vantu sample challenge — guess the language of a first name", 59},
      {NMI{}, "Cluster proverbs", 16},
      {LikelihoodHashed{20}, "Vantu sample challenge — language model evaluation", 50},
      {CharMatch{}, "Vantu sample machine challenge for text transformation", 54},
      {MAP{}, "English word for a Polish word", 48},
      {LogLoss{}, "Give the probability of a positive sentiment", 44},
      {Likelihood{}, "Give the probability of a positive sentiment", 44},
      {BIOF1Labels{}, "Tag and normalize names", 23},
      {TokenAccuracy{}, "Get part of speech tags for each token", 38},
      {SegmentAccuracy{}, "Segment a sentence and tag with POS tags", 40},
      {ProbabilisticMultiLabelFMeasure{1.0}, "Tag names and their component", 29},
      {MultiLabelLikelihood{}, "Multi-label classification for sentiment", 40},
      {SoftFMeasure{1.0}, "Vantu sample challenge — mark numbers", 37},
      {ProbabilisticSoftFMeasure{1.0}, "Vantu sample challenge — mark numbers", 37},
      {Soft2DFMeasure{1.0}, "Sample challenge for clippings", 30},
      {mean(MultiLabelFMeasure{1.0}), "Tag names and their component", 29},
      {mean(mean(CER{})), "Vantu simple OCR challenge", 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(showMetric(c.metric));
    // The prefix ends with the line break and blank line after the underline, so one sign too many
    // or too few fails as well.
    EXPECT_TRUE(readmeContents(c.metric, "test-A").starts_with(header(c.title, c.underline)));
  }
}

TEST(SampleChallengeReadmeTest, SoftAndProbabilisticSoftDifferInTheBodyOnly) {
  EXPECT_NE(readmeContents(SoftFMeasure{1.0}, "test-A"), readmeContents(ProbabilisticSoftFMeasure{1.0}, "test-A"));
  // The number given to LogLossHashed does not show up in the text.
  EXPECT_EQ(readmeContents(LogLossHashed{20}, "t"), readmeContents(LogLossHashed{10}, "t"));
}

TEST(SampleChallengeReadmeTest, CommonTailNamesTheTestDirectoryThreeTimes) {
  const std::string tail = directoryStructureText("test-A");
  EXPECT_TRUE(tail.starts_with("\nDirectory structure\n-------------------\n\n* `README.md` — this file\n"));
  EXPECT_TRUE(tail.ends_with("* `test-A` — directory with test data\n"
                             "* `test-A/in.tsv` — input data for the test set\n"
                             "* `test-A/expected.tsv` — expected (reference) data for the test set\n"));
  // This body ends its last line itself, so the line break that opens the tail becomes a blank
  // line before the heading.
  EXPECT_TRUE(readmeContents(RMSE{}, "test-A").ends_with(".\n" + tail));
  // A test name is inserted as it is.
  EXPECT_TRUE(directoryStructureText("my test/x").ends_with("* `my test/x/expected.tsv` — expected (reference) data for the test set\n"));
}

// Here the body stops at the full stop without a line break. The tail's first line break merely
// ends that sentence, and no blank line stands before "Directory structure".
TEST(SampleChallengeReadmeTest, OcrBodyRunsIntoTheTail) {
  EXPECT_EQ(readmeContents(CER{}, "test-A"),
            header("Vantu simple OCR challenge", 26) +
                "Do OCR.\n\nThis is a sample fake challenge for Brinoc framework. Replace it with\n"
                "the description of your challenge." +
                directoryStructureText("test-A"));
}

TEST(SampleChallengeReadmeTest, TranslationAndTransformationEndWithTheirOwnList) {
  // The name dev-1 differs from the fixed dev-0 lines, which shows where the test name is put in.
  const std::string translation = readmeContents(mean(WER{}), "dev-1");
  EXPECT_TRUE(translation.ends_with("* `dev-0/expected.tsv` — Māori reference translation for the dev set\n"
                                    "* `dev-1` — directory with test data\n"
                                    "* `dev-1/in.tsv` — Finnish input data for the test set\n"
                                    "* `dev-1/expected.tsv` — Māori reference translation for the test set\n"));
  const std::string transformation = readmeContents(CharMatch{}, "test-A");
  EXPECT_TRUE(transformation.ends_with("* `test-A/expected.tsv` — American reference text for the test set\n"));
  // The first and last positions agree when the heading is not repeated, so the common tail is not
  // added after the metric's own list.
  EXPECT_EQ(transformation.find("\nDirectory structure\n"), transformation.rfind("\nDirectory structure\n"));
}

}  // namespace
}  // namespace vantu
