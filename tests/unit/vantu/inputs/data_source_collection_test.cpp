/*
 * Checks how a specification of directories and file names becomes the list of data sources to
 * evaluate, and which error is raised when a piece is missing. The layout tests run on fixed
 * fixture directories and pin down the order of the checks, from the expected data through the
 * input and the output to the headers. The discovery tests fill a scratch directory with chosen
 * file names and call either outputSources alone or the whole collectDataSources. The last test
 * covers the name patterns for several outputs.
 */
#include "vantu/inputs/data_source_collection.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures/exception_messages.hpp"
#include "text/tokenizer.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

namespace fs = std::filesystem;
using testing::messageOf;

const std::string kFixtures = std::string(VANTU_TEST_DATA_DIR) + "/core";

// Every scheme gets the same list of operations, so a filter given here applies to each metric.
EvaluationSchemes schemes(std::vector<Metric> metrics, std::vector<PreprocessingOperation> operations = {}) {
  std::vector<EvaluationScheme> list;
  for (Metric& metric : metrics) list.emplace_back(std::move(metric), operations);
  return EvaluationSchemes(std::move(list));
}

VantuSpecification specificationFor(const std::string& outDirectory) {
  VantuSpecification specification;
  specification.outDirectory = outDirectory;
  return specification;
}

// --- The missing-path errors, in the order of the steps ------------------------------

TEST(CollectDataSources, ReportsTheFirstMissingPathOfTheLayout) {
  // The fixtures differ in what they lack: the first has no test-A, the second has test-A without
  // the expected file, the third has the expected file but neither input nor output, and the last
  // has them all.
  const std::string noTestDir = kFixtures + "/no-test-dir";
  const std::string noExpected = kFixtures + "/no-expected";
  const std::string expectedOnly = kFixtures + "/expected-only";
  const std::string complete = kFixtures + "/complete";
  struct Case {
    std::string name;
    // Changes a default specification, so a case names just the fields that matter to it.
    std::function<void(VantuSpecification&)> set;
    bool forceInput;
    std::string message;
  } cases[] = {
      {"expected directory missing", [&](auto& s) { s.outDirectory = kFixtures + "/nothing-here"; }, false,
       "No directory with the expected results: `" + kFixtures + "/nothing-here`"},
      {"expected test directory missing", [&](auto& s) { s.outDirectory = noTestDir; }, false,
       "No test subdirectory with the expected results: `" + noTestDir + "/test-A`"},
      {"expected file missing", [&](auto& s) { s.outDirectory = noExpected; }, false,
       "No file with the expected results: `" + noExpected + "/test-A/expected.tsv`"},
      {"input of CharMatch missing, before the missing output",
       [&](auto& s) {
         // Both in.tsv and out.tsv are absent from this fixture, so the message shows which is
         // looked for first.
         s.outDirectory = expectedOnly;
         s.metrics = schemes({CharMatch{}});
       },
       false, "No file with the input: `" + expectedOnly + "/test-A/in.tsv`"},
      {"input of a feature filter missing",
       [&](auto& s) {
         // BLEU alone does not ask for the input; here the feature filter does.
         s.outDirectory = expectedOnly;
         s.metrics = schemes({BLEU{}}, {FeatureFilter{"exp:a"}});
       },
       false, "No file with the input: `" + expectedOnly + "/test-A/in.tsv`"},
      {"input forced without schemes", [&](auto& s) { s.outDirectory = expectedOnly; }, true,
       "No file with the input: `" + expectedOnly + "/test-A/in.tsv`"},
      {"output missing, before the missing header",
       [&](auto& s) {
         // A CharMatch inside Mean does not make the input needed: in.tsv is absent too, yet the
         // error names out.tsv. The missing header would be reported only after that.
         s.outDirectory = expectedOnly;
         s.metrics = schemes({BLEU{}, Mean{Indirect<Metric>(Metric(CharMatch{}))}});
         s.inHeader = "in-header.tsv";
       },
       false, "No file with the test results: `" + expectedOnly + "/test-A/out.tsv`"},
      {"out directory missing",
       [&](auto& s) {
         // In the cases above the expected directory is unset and falls back to outDirectory, so
         // the errors speak of expected results. Setting it separately lets the check of the
         // expected data pass and brings the output directory to the fore.
         s.expectedDirectory = expectedOnly;
         s.outDirectory = kFixtures + "/subs";
       },
       false, "No directory with the test results: `" + kFixtures + "/subs`"},
      {"out test directory missing",
       [&](auto& s) {
         s.expectedDirectory = expectedOnly;
         s.outDirectory = noTestDir;
       },
       false, "No test subdirectory with the results obtained: `" + noTestDir + "/test-A`"},
      {"input header missing, also when the input is not needed",
       [&](auto& s) {
         // Headers are looked up in the directory itself, not in its test subdirectory, and a name
         // that was given must exist even if the input is left out.
         s.outDirectory = complete;
         s.inHeader = "no-such-header.tsv";
       },
       false, "No file with header specification: `" + complete + "/no-such-header.tsv`"},
      {"output header missing",
       [&](auto& s) {
         // The input header has to be found here, or its error would come before the one for the
         // output header.
         s.outDirectory = complete;
         s.inHeader = "in-header.tsv";
         s.outHeader = "test-A/none.tsv";
       },
       false, "No file with header specification: `" + complete + "/test-A/none.tsv`"},
  };
  for (const Case& c : cases) {
    VantuSpecification specification;
    c.set(specification);
    EXPECT_EQ(messageOf([&] { collectDataSources(c.forceInput, specification); }), c.message) << c.name;
  }
}

TEST(CollectDataSources, JoinsPathsToTheDefaultOutDirectoryAsGiven) {
  // The working directory belongs to the whole process, so it is put back before the assertion;
  // otherwise later tests would run in the fixture directory.
  const fs::path previous = fs::current_path();
  fs::current_path(kFixtures + "/expected-only");
  const std::string message = messageOf([] { collectDataSources(false, VantuSpecification{}); });
  fs::current_path(previous);
  // The default directory "." stays in the path as "./", without being normalized.
  EXPECT_EQ(message, "No file with the test results: `./test-A/out.tsv`");
}

TEST(CollectDataSources, BuildsOneChallengePartFromTheLayout) {
  const std::string complete = kFixtures + "/complete";
  VantuSpecification specification = specificationFor(complete);
  // CharMatch needs the input, which is why a real input source is expected below instead of
  // NoSource.
  specification.metrics = schemes({CharMatch{}});
  specification.inHeader = "in-header.tsv";
  specification.outHeader = "out-header.tsv";
  specification.tokenizer = Tokenizer::Minimalistic;
  specification.selector = Selector{{"a"}};
  specification.showPreprocessed = true;

  std::vector<DataSource> dataSources = collectDataSources(false, specification);
  ASSERT_EQ(dataSources.size(), 1u);
  const ChallengeDataSource& challenge = dataSources[0].dataSourceChallengeData;
  EXPECT_EQ(challenge.challengeDataSourceExpected, SmartSourceSpec(FilePathSpec{complete + "/test-A/expected.tsv"}));
  EXPECT_EQ(challenge.challengeDataSourceInput, SmartSourceSpec(FilePathSpec{complete + "/test-A/in.tsv"}));
  EXPECT_EQ(dataSources[0].dataSourceOut, SmartSourceSpec(FilePathSpec{complete + "/test-A/out.tsv"}));
  EXPECT_EQ(challenge.challengeDataSourceInHeader->columnNames(), (std::vector<std::string>{"id", "text"}));
  EXPECT_EQ(challenge.challengeDataSourceOutHeader->columnNames(), (std::vector<std::string>{"label"}));
  EXPECT_EQ(challenge.challengeDataSourceSelector, specification.selector);
  EXPECT_TRUE(std::holds_alternative<NoFilter>(challenge.challengeDataSourceFilter));
  EXPECT_TRUE(challenge.challengeDataSourceShowPreprocessed);
  const std::string text = "Hi, there!\t(x)";
  EXPECT_EQ(challenge.challengeDataSourcePreprocess(text), tokenizeTabSeparated(Tokenizer::Minimalistic, text));
  // Guards the check above: if the tokenizer left this text unchanged, a preprocessing step that
  // does nothing would pass too.
  EXPECT_NE(challenge.challengeDataSourcePreprocess(text), text);
}

// With no metrics and no forced input, the input becomes NoSource although in.tsv exists in this
// fixture, and preprocessing returns the text as it came.
TEST(CollectDataSources, DefaultsLeaveTheInputAndHeadersOut) {
  std::vector<DataSource> dataSources = collectDataSources(false, specificationFor(kFixtures + "/complete"));
  ASSERT_EQ(dataSources.size(), 1u);
  const ChallengeDataSource& challenge = dataSources[0].dataSourceChallengeData;
  EXPECT_EQ(challenge.challengeDataSourceInput, SmartSourceSpec(NoSource{}));
  EXPECT_FALSE(challenge.challengeDataSourceInHeader.has_value());
  EXPECT_FALSE(challenge.challengeDataSourceOutHeader.has_value());
  EXPECT_FALSE(challenge.challengeDataSourceShowPreprocessed);
  EXPECT_EQ(challenge.challengeDataSourcePreprocess("a,\tb."), "a,\tb.");
}

// --- Output discovery in a scratch test directory ------------------------------------

class OutputDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    // Removing the directory first clears leftovers and also lets a test call SetUp again to start
    // afresh.
    root_ = (fs::temp_directory_path() / ("vantu_collection_" + std::to_string(::getpid()))).string();
    fs::remove_all(root_);
    fs::create_directories(root_ + "/test-A");
  }
  void TearDown() override { fs::remove_all(root_); }

  void createFiles(const std::vector<std::string>& names) {
    // The temporary stream is closed at the end of the statement, so the file exists before
    // discovery runs. Files add up over several calls until SetUp clears them.
    for (const std::string& name : names) std::ofstream(root_ + "/test-A/" + name) << "1\n";
  }
  std::string testPath(const std::string& name) const { return root_ + "/test-A/" + name; }

  std::vector<std::string> outputs(const std::string& outFile = "out.tsv") const {
    std::vector<std::string> paths;
    for (const SmartSourceSpec& source : outputSources(root_, "test-A", outFile)) {
      // A source that is not a file path makes std::get throw, which fails the test.
      paths.push_back(std::get<FilePathSpec>(source).path);
    }
    return paths;
  }

  std::string root_;
};

TEST_F(OutputDiscoveryTest, ChoosesBetweenOneOutputAndSeveral) {
  using Names = std::vector<std::string>;
  struct Case {
    Names files;
    std::string outFile;
    Names outputs;
  } cases[] = {
      {{"out.tsv"}, "out.tsv", {"out.tsv"}},
      {{"out.jsonl"}, "out.tsv", {"out.jsonl"}},
      {{"out.tsv.gz"}, "out.tsv", {"out.tsv.gz"}},
      {{"out.tsv", "out.jsonl"}, "out.tsv", {"out.tsv"}},
      {{"out-b.jsonl.gz", "out-a.tsv"}, "out.tsv", {"out-a.tsv", "out-b.jsonl.gz"}},
      {{"out.tsv", "out-b.tsv", "out-a.tsv"}, "out.tsv", {"out-a.tsv", "out-b.tsv"}},
      {{"out.tsv", "out.jsonl", "out-a.tsv"}, "out.tsv", {"out.tsv"}},
      {{"out.tsv", "out.jsonl.xz", "out-a.tsv"}, "out.tsv", {"out.tsv"}},
      {{"out.jsonl", "out-a.tsv"}, "out.tsv", {"out-a.tsv"}},
      {{"out-.tsv"}, "out.tsv", {"out-.tsv"}},
      {{"out.tsv", "OUT-a.tsv", "out_a.tsv", "out-a.txt", "out-a.tsv.zip"}, "out.tsv", {"out.tsv"}},
      {{"out-x.jsonl.bz2", "out-x.tsv.xz", "out-y.tsv.bz2", "out-z.jsonl"}, "out.tsv",
       {"out-x.tsv.xz", "out-y.tsv.bz2", "out-z.jsonl", "out-x.jsonl.bz2"}},
      {{"my.tsv", "out-a.tsv"}, "my.tsv", {"my.tsv"}},
      {{"out.tsv", "out.jsonl", "out-a.tsv"}, "out.jsonl", {"out.jsonl"}},
  };
  for (const Case& c : cases) {
    // Empties the directory between cases, since files left by an earlier case would change what
    // is discovered.
    SetUp();
    createFiles(c.files);
    Names expected;
    for (const std::string& name : c.outputs) expected.push_back(testPath(name));
    EXPECT_EQ(outputs(c.outFile), expected) << ::testing::PrintToString(c.files) << " " << c.outFile;
  }
}

TEST_F(OutputDiscoveryTest, ReportsTheMissingOutput) {
  EXPECT_EQ(messageOf([this] { outputs(); }), "No file with the test results: `" + testPath("out.tsv") + "`");
  createFiles({"out.tsv", "out-a.tsv"});
  // The out-* files do not stand in for a name other than the default.
  EXPECT_EQ(messageOf([this] { outputs("my.tsv"); }), "No file with the test results: `" + testPath("my.tsv") + "`");
  createFiles({"out.tsv"});
  // The replacement works one way only: out.jsonl may stand in for a missing out.tsv, but an
  // explicit out.jsonl is not replaced by the existing out.tsv.
  EXPECT_EQ(messageOf([this] { outputs("out.jsonl"); }),
            "No file with the test results: `" + testPath("out.jsonl") + "`");
}

TEST_F(OutputDiscoveryTest, GivesOneDataSourcePerOutputSharingTheChallengePart) {
  // The outputs are created in reverse order, so the order checked below cannot come from the
  // order of creation.
  createFiles({"expected.tsv", "out-2.tsv", "out-1.tsv"});
  std::vector<DataSource> dataSources = collectDataSources(false, specificationFor(root_));
  ASSERT_EQ(dataSources.size(), 2u);
  EXPECT_EQ(dataSources[0].dataSourceOut, SmartSourceSpec(FilePathSpec{testPath("out-1.tsv")}));
  EXPECT_EQ(dataSources[1].dataSourceOut, SmartSourceSpec(FilePathSpec{testPath("out-2.tsv")}));
  for (const DataSource& dataSource : dataSources) {
    EXPECT_EQ(dataSource.dataSourceChallengeData.challengeDataSourceExpected,
              SmartSourceSpec(FilePathSpec{testPath("expected.tsv")}));
  }
}

TEST_F(OutputDiscoveryTest, ResolvesTheExpectedSourceLikeAnyOther) {
  createFiles({"expected.tsv.gz", "out.tsv"});
  // The plain default name also finds the compressed file, as it does for outputs.
  EXPECT_EQ(collectDataSources(false, specificationFor(root_))[0].dataSourceChallengeData.challengeDataSourceExpected,
            SmartSourceSpec(FilePathSpec{testPath("expected.tsv.gz")}));
  VantuSpecification fromStdin = specificationFor(root_);
  // A dash is taken as standard input although expected.tsv.gz is there.
  fromStdin.expectedFile = "-";
  EXPECT_EQ(collectDataSources(false, fromStdin)[0].dataSourceChallengeData.challengeDataSourceExpected,
            SmartSourceSpec(Stdin{}));
}

TEST_F(OutputDiscoveryTest, StandardInputFeedsAtMostOneSource) {
  createFiles({"expected.tsv", "in.tsv", "out.tsv"});
  // Common start of the refusals; each case adds the list of sources that compete for standard
  // input.
  const std::string refused = "Standard input (-) can be read by only one source, but it is given for ";
  struct Case {
    std::string expectedFile, inputFile, outFile;
    // Decides whether a dash for the input counts: these specifications have no metrics, so the
    // input is read just when it is forced.
    bool forceInput;
    std::string message;  // empty: accepted
  } cases[] = {
      {"-", "in.tsv", "-", false, refused + "the expected data and the output"},
      {"expected.tsv", "-", "-", true, refused + "the input and the output"},
      {"-", "-", "out.tsv", true, refused + "the expected data and the input"},
      {"-", "-", "-", true, refused + "the expected data, the input and the output"},
      // The input is not read, so its "-" takes nothing from standard input.
      {"expected.tsv", "-", "-", false, ""},
      {"-", "in.tsv", "out.tsv", true, ""},
      {"expected.tsv", "in.tsv", "-", true, ""},
  };
  for (const Case& c : cases) {
    VantuSpecification specification = specificationFor(root_);
    specification.expectedFile = c.expectedFile;
    specification.inputFile = c.inputFile;
    specification.outFile = c.outFile;
    // A missing header would fail later: the refusal comes first.
    if (!c.message.empty()) specification.inHeader = "no-such-header.tsv";
    std::string message = messageOf([&] { collectDataSources(c.forceInput, specification); });
    // messageOf gives kNoError when nothing was thrown, so an accepted case must run through
    // without an exception.
    EXPECT_EQ(message, c.message.empty() ? testing::kNoError : c.message)
        << c.expectedFile << " " << c.inputFile << " " << c.outFile;
  }
}

// The pattern must cover the whole name, which is why "out-*.tsv" rejects "out-a.tsv.gz". The star
// may match nothing, as in "out-.tsv", and the dot stands for itself, so "out-tsv" fails.
TEST(GlobMatches, StarCoversAnyRunButNoSlash) {
  struct Case {
    std::string pattern, name;
    bool matches;
  } cases[] = {
      {"out-*.tsv", "out-a.tsv", true},     {"out-*.tsv", "out-.tsv", true},
      {"out-*.tsv", "out-a.b.tsv", true},   {"out-*.tsv", "out-a.tsv.gz", false},
      {"out-*.tsv", "OUT-a.tsv", false},    {"out-*.tsv", "out-a/b.tsv", false},
      {"out-*.tsv.gz", "out-x.tsv.gz", true}, {"out-*.tsv", "out-tsv", false},
  };
  for (const Case& c : cases) EXPECT_EQ(globMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  // The order of this list matters, not just its content: it fixes the order in which several
  // outputs are returned, TSV before JSON Lines and, within each, plain files before compressed
  // ones.
  EXPECT_EQ(multipleOutPatterns(),
            (std::vector<std::string>{"out-*.tsv", "out-*.tsv.gz", "out-*.tsv.xz", "out-*.tsv.bz2", "out-*.jsonl",
                                      "out-*.jsonl.gz", "out-*.jsonl.xz", "out-*.jsonl.bz2"}));
}

}  // namespace
}  // namespace vantu
