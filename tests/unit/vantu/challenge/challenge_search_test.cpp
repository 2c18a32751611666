/*
 * Checks the search for test directories and data files in a challenge. findTopLevel tests the
 * start path and its direct entries against a filter, returns the matches in byte order and writes
 * problems to the given stream instead of throwing. theOneInputFile and theOneExpectedFile are
 * stricter: they throw unless there is exactly one candidate. The tests build small trees in a
 * TempDirectory and compare complete path lists.
 */
#include "vantu/challenge/challenge_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/evaluation_fixtures.hpp"
#include "vantu/challenge/validation_exception.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(ChallengeSearch, FindsDirectEntriesByOwnTypeInByteOrder) {
  const testing::TempDirectory dir;
  const std::string root = dir.path().string() + "/ch";
  // Dev-2 fails on its capital letter and sub/dev-3 lies one level too deep, while "dev-" is
  // accepted with nothing after the hyphen.
  for (const char* name : {"test-A", "dev-1", "dev-0", "Dev-2", "dev-", "sub/dev-3", "dev-0/in.tsv"}) {
    fs::create_directories(root + "/" + name);
  }
  dir.write("ch/dev-9", "a regular file");
  // The link leads to a real test directory but is judged as a link, so it is not found, either as
  // an entry or as the start path below.
  fs::create_directory_symlink(root + "/dev-0", root + "/dev-link");

  std::ostringstream errors;
  EXPECT_EQ(findTopLevel(root, testDirectoryFilter(), errors),
            (Paths{root + "/dev-", root + "/dev-0", root + "/dev-1", root + "/test-A"}));
  // A trailing "/" is kept in the paths, and the start path is tested as well.
  EXPECT_EQ(findTopLevel(root + "/test-A/", testDirectoryFilter(), errors), Paths{});
  EXPECT_EQ(findTopLevel(root + "/test-A", testDirectoryFilter(), errors), Paths{root + "/test-A"});
  EXPECT_EQ(findTopLevel(root + "/dev-link", testDirectoryFilter(), errors), Paths{});
  // Entries that a filter turns down are not errors, so nothing has been reported.
  EXPECT_EQ(errors.str(), "");
}

TEST(ChallengeSearch, FileFiltersAcceptRegularFilesWithTheirCompressedVariants) {
  const testing::TempDirectory dir;
  const std::string test = dir.path().string() + "/dev-0";
  // The names that must not match are in.tsv.zip, whose suffix is not among the accepted ones,
  // IN.tsv because of its case, and output.txt, which is no .tsv file. outcome.tsv does match,
  // since it begins with "out".
  for (const char* name : {"in.tsv", "in.tsv.xz", "in.tsv.gz", "in.tsv.bz2", "in.tsv.zip", "IN.tsv",
                           "out.tsv.gz", "outcome.tsv", "out-beam=5.tsv", "output.txt", "train.tsv"}) {
    dir.write(std::string("dev-0/") + name, "x\n");
  }
  fs::create_directory(test + "/expected.tsv");  // a directory is no expected file
  fs::create_symlink(test + "/in.tsv", test + "/expected.tsv.gz");

  std::ostringstream errors;
  EXPECT_EQ(findTopLevel(test, inputFileFilter(), errors),
            (Paths{test + "/in.tsv", test + "/in.tsv.bz2", test + "/in.tsv.gz", test + "/in.tsv.xz"}));
  // Both candidates fall out by type: one is a directory, the other a link, although it leads to a
  // regular file.
  EXPECT_EQ(findTopLevel(test, expectedFileFilter(), errors), Paths{});
  // In byte order "-" comes before ".", and "." before letters, hence this sequence.
  EXPECT_EQ(findTopLevel(test, outputFileFilter(), errors),
            (Paths{test + "/out-beam=5.tsv", test + "/out.tsv.gz", test + "/outcome.tsv"}));
  EXPECT_EQ(findTopLevel(test, trainFileFilter(), errors), Paths{test + "/train.tsv"});
  EXPECT_EQ(findTopLevel(test + "/in.tsv", inputFileFilter(), errors), Paths{test + "/in.tsv"});
}

// The error line consists of the path as given and the system's text for it, and the result is an
// empty list rather than an exception.
TEST(ChallengeSearch, AMissingStartIsReportedAndFindsNothing) {
  std::ostringstream errors;
  EXPECT_EQ(findTopLevel("no/such/dir", testDirectoryFilter(), errors), Paths{});
  EXPECT_EQ(errors.str(), "no/such/dir: No such file or directory\n");
}

TEST(ChallengeSearch, TheOneInputOrExpectedFile) {
  const testing::TempDirectory dir;
  const std::string test = dir.path().string() + "/dev-0";
  dir.write("dev-0/in.tsv", "x\n");
  dir.write("dev-0/in.tsv.gz", "x\n");
  dir.write("dev-0/expected.tsv.xz", "x\n");
  std::ostringstream errors;
  // A compressed file alone is enough, and the path returned keeps its suffix.
  EXPECT_EQ(theOneExpectedFile(test, errors), test + "/expected.tsv.xz");
  try {
    theOneInputFile(test, errors);
    ADD_FAILURE() << "two input files";
  } catch (const ValidationException& e) {
    // The exception carries the paths of both candidates, in byte order.
    EXPECT_EQ(e.exceptionCase(),
              ValidationExceptionCase(validation::TooManyInputFiles{{test + "/in.tsv", test + "/in.tsv.gz"}}));
  }
  // With its only candidate removed, the search finds none, which must throw as well.
  fs::remove(test + "/expected.tsv.xz");
  EXPECT_THROW(theOneExpectedFile(test, errors), VantuException);
}

}  // namespace
}  // namespace vantu
