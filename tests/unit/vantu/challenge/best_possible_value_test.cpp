/*
 * Checks that expected data, turned into an output and scored against itself, reaches the best
 * value of each metric. The tolerance comparison, the splitting of a directory path and the making
 * of the copy are tested on their own first, then the whole check runs on small challenge
 * directories. Those later tests write their input under the scratch directory of a ScopedTmpdir
 * and end by requiring that tmpdir is empty, so a working copy left behind fails them whether the
 * check passed or threw.
 */
#include "vantu/challenge/best_possible_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/compression_fixtures.hpp"
#include "fixtures/scoped_tmpdir.hpp"
#include "support/file_sink.hpp"
#include "vantu/challenge/validation_exception.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/metric_validation_facts.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte, so the case with "\r\n" compares the same on any platform.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// The copy written to a plain file.
std::function<support::FileSink()> sinkAt(std::string path) {
  // The closure owns the path, so it can outlive the argument, and it opens a new sink only when
  // it is called.
  return [path = std::move(path)] { return support::FileSink(path); };
}

// Only the metrics are set; a test that needs another field, such as the out-file name, changes it
// on the result.
VantuSpecification specificationWith(std::vector<EvaluationScheme> schemes) {
  VantuSpecification specification;
  specification.metrics = EvaluationSchemes(std::move(schemes));
  return specification;
}

// The failure of the check, or none.
std::optional<ValidationExceptionCase> checkFailure(const VantuSpecification& specification,
                                                    const std::string& directory) {
  // The error text is collected only to satisfy the signature and is dropped. An exception other
  // than ValidationException leaves this helper, so tests that expect one call
  // checkBestPossibleValue directly.
  std::ostringstream errors;
  try {
    checkBestPossibleValue(specification, directory, errors);
    return std::nullopt;
  } catch (const ValidationException& e) {
    return e.exceptionCase();
  }
}

// The distance counts in both directions, so 1.00005 passes for a best value of 1.0. The exact
// limit is tried from 0.0, where the distance is 0.0001 itself; 1.0 - 0.9999 in doubles comes out
// slightly below 0.0001 and would not test the boundary.
TEST(BestPossibleValue, StrictlyWithinTheToleranceAndNeverNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double best;
    double obtained;
    bool passes;
  } cases[] = {
      {0.0, 0.0, true},     {0.0, 0.00005, true},  {0.0, 0.0001, false}, {0.0, -0.00005, true},
      {1.0, 0.99995, true}, {1.0, 0.9998, false},  {1.0, 1.00005, true}, {1.0, nan, false},
      {0.0, nan, false},
  };
  for (const Case& c : cases) EXPECT_EQ(reachesBestValue(c.best, c.obtained), c.passes) << c.best << " " << c.obtained;
}

// The challenge part is never empty: a bare name gives "." and a name directly under the root
// gives "/". A doubled slash leaves no trailing slash behind.
TEST(BestPossibleValue, ChallengePartAndTestNameOfADirectory) {
  struct Case {
    const char* directory;
    const char* challengePart;
    const char* testName;
  } cases[] = {
      {"challenge/dev-0", "challenge", "dev-0"},
      {"dev-0", ".", "dev-0"},
      {"/dev-0", "/", "dev-0"},
      {"a//train", "a", "train"},
      {"/data/x/test-A", "/data/x", "test-A"},
  };
  for (const Case& c : cases) {
    const CheckedDirectory checked = splitCheckedDirectory(c.directory);
    EXPECT_EQ(checked.challengePart, c.challengePart) << c.directory;
    EXPECT_EQ(checked.testName, c.testName) << c.directory;
  }
}

// The best line depends on the metric. BLEU takes the first tab-separated reference, the hashed
// metrics append ":1.0", also when wrapped in Mean, and ClippEU moves each edge inwards by the
// margin: 10+5, 20+5, 30-5, 100-5 gives 15,25,25,95. A missing final newline is added, but empty
// input stays empty.
TEST(BestPossibleValue, TheCopyHoldsTheBestLineOfEveryExpectedLine) {
  struct Case {
    Metric metric;
    std::string expected;
    std::string copy;
  } cases[] = {
      {Accuracy{}, "a\nb", "a\nb\n"},
      {Accuracy{}, "a\n\nb\n", "a\n\nb\n"},
      {Accuracy{}, "a\r\n", "a\r\n"},
      {Accuracy{}, "", ""},
      {BLEU{}, "the cat\ta cat\nno refs\n", "the cat\nno refs\n"},
      {LogLossHashed{10}, "dog\n", "dog:1.0\n"},
      {Mean{Metric(LikelihoodHashed{10})}, "dog\n", "dog:1.0\n"},
      {ClippEU{}, "10/10,20,30,100/5\n", "10/15,25,25,95\n"},
  };
  const testing::TempDirectory dir;
  for (const Case& c : cases) {
    for (const auto& [name, data] : {std::pair{"expected.tsv", c.expected},
                                     std::pair{"gzip-as-plain-name.tsv", testing::gzipCompress(c.expected)}}) {
      // Every case writes to this same path, so the comparison also needs a new sink to replace
      // the earlier content.
      const std::string copy = (dir.path() / "out.tsv").string();
      copyExpectedAsOutput(dir.write(name, data), sinkAt(copy), c.metric);
      EXPECT_EQ(readFile(copy), c.copy) << showMetric(c.metric) << " from " << name;
    }
  }
  // A name with a compression suffix does not make plain text compressed.
  copyExpectedAsOutput(dir.write("plain.tsv.gz", "x\n"), sinkAt((dir.path() / "out.tsv").string()), Accuracy{});
  EXPECT_EQ(readFile((dir.path() / "out.tsv").string()), "x\n");
}

TEST(BestPossibleValue, AnUnreadableExpectedLineNamesItsFileAndLine) {
  const testing::TempDirectory dir;
  // The first line is well formed and the second lacks its last "/" part, so the reported number 2
  // shows that lines count from 1.
  const std::string expected = dir.write("expected.tsv", "1/2,3,4,5/0\n1/2,3,4,5\n");
  try {
    copyExpectedAsOutput(expected, sinkAt((dir.path() / "out.tsv").string()), ClippEU{});
    ADD_FAILURE() << "the second line is no clipping specification";
  } catch (const UnreadableExpectedLine& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read the clipping specifications of the expected line `1/2,3,4,5` (line 2 of `" +
                                         expected + "`)");
  }
}

TEST(BestPossibleValue, PassesEveryScheme) {
  const testing::ScopedTmpdir tmpdir;
  const testing::TempDirectory& dir = tmpdir.scratch();
  dir.write("ch/dev-0/in.tsv", "a\nb\n");
  // The two values differ because Pearson is undefined on constant data, which would make the
  // third scheme miss its best value.
  dir.write("ch/dev-0/expected.tsv.xz", testing::xzCompress("1.5\n2\n"));
  const std::string test = dir.path().string() + "/ch/dev-0";

  VantuSpecification specification = specificationWith(
      {EvaluationScheme(RMSE{}, {}), EvaluationScheme(Accuracy{}, {SetPriority::of(3)}),
       EvaluationScheme(Pearson{}, {LowerCasing{}})});
  EXPECT_EQ(checkFailure(specification, test), std::nullopt);
  // Another out-file name and bootstrap resampling change nothing.
  specification.outFile = "out-model.tsv";
  specification.bootstrapSamples = 5;
  EXPECT_EQ(checkFailure(specification, test), std::nullopt);
  EXPECT_TRUE(tmpdir.empty());
  EXPECT_FALSE(fs::exists(test + "/out.tsv"));
}

// With both values 2, RMSE is 0 and passes, while Pearson divides zero by zero and obtains NaN,
// which no tolerance accepts.
TEST(BestPossibleValue, TheFirstFailingSchemeEndsTheCheckAndLeavesNothingBehind) {
  const testing::ScopedTmpdir tmpdir;
  const testing::TempDirectory& dir = tmpdir.scratch();
  dir.write("ch/train/expected.tsv", "2\n2\n");
  // The second scheme cannot even be read: reaching it would be another failure.
  const VantuSpecification specification = specificationWith(
      {EvaluationScheme(RMSE{}, {}), EvaluationScheme(Pearson{}, {}), EvaluationScheme::deferred("NoSuchMetric", {})});
  const std::optional<ValidationExceptionCase> failure = checkFailure(specification, dir.path().string() + "/ch/train");
  ASSERT_TRUE(failure.has_value());
  // The pointer refers into failure, which therefore has to stay alive while missed is read.
  const auto* missed = std::get_if<validation::BestPossibleValueNotObtainedWithExpectedData>(&*failure);
  ASSERT_NE(missed, nullptr);
  EXPECT_EQ(missed->expected, 1.0);
  EXPECT_TRUE(std::isnan(missed->obtained));
  EXPECT_TRUE(tmpdir.empty());
}

TEST(BestPossibleValue, ADirectoryWithoutExactlyOneExpectedFileFailsBeforeAnythingIsMade) {
  const testing::ScopedTmpdir tmpdir;
  const testing::TempDirectory& dir = tmpdir.scratch();
  dir.write("ch/train/in.tsv", "a\n");
  const std::string train = dir.path().string() + "/ch/train";
  const VantuSpecification specification = specificationWith({EvaluationScheme(RMSE{}, {})});
  std::ostringstream errors;
  // At this point the directory holds only in.tsv; the expected files are added afterwards, so the
  // order of these steps matters.
  EXPECT_THROW(checkBestPossibleValue(specification, train, errors), VantuException);
  dir.write("ch/train/expected.tsv", "1\n");
  dir.write("ch/train/expected.tsv.gz", "1\n");
  // The comparison includes the order of the paths, with the plain name before the compressed one.
  EXPECT_EQ(checkFailure(specification, train),
            ValidationExceptionCase(validation::TooManyExpectedFiles{{train + "/expected.tsv", train + "/expected.tsv.gz"}}));
  EXPECT_TRUE(tmpdir.empty());
}

// The second line is no number, so RMSE cannot be computed, and the copy has to be removed while
// the exception propagates.
TEST(BestPossibleValue, EvaluationFailuresPassThroughAndTheCopyIsRemoved) {
  const testing::ScopedTmpdir tmpdir;
  const testing::TempDirectory& dir = tmpdir.scratch();
  dir.write("ch/train/expected.tsv", "1\nnot a number\n");
  const VantuSpecification specification = specificationWith({EvaluationScheme(RMSE{}, {})});
  std::ostringstream errors;
  EXPECT_THROW(checkBestPossibleValue(specification, dir.path().string() + "/ch/train", errors), VantuException);
  EXPECT_TRUE(tmpdir.empty());
}

}  // namespace
}  // namespace vantu
