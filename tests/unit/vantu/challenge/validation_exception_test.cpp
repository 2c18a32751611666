/*
 * Pins the messages of failed challenge validations, character for character. A failure is a value
 * of ValidationExceptionCase, which showValidationException turns into a sentence and
 * ValidationException carries as its what() text. The first table covers wording and the listing
 * of paths, the second how numbers are written inside one of the sentences. The last test covers
 * failures that are caught as VantuException and whose path is put together from a directory.
 */
#include "vantu/challenge/validation_exception.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using namespace validation;

// Several paths are each put in backquotes and joined with a comma and a blank. An empty list
// still leaves one pair of backquotes.
TEST(ValidationException, EveryCaseShowsItsSentenceAndItsFields) {
  struct Case {
    ValidationExceptionCase failure;
    std::string text;
  } cases[] = {
      {NoChallengeDirectory{"ch"}, "No challenge directory: `ch`"},
      {NoConfigFile{"challenge/config.txt"}, "No config.txt file: `challenge/config.txt`"},
      {NoReadmeFile{"c/README.md"}, "No README.md file: `c/README.md`"},
      {NoGitignoreFile{"c/.gitignore"}, "No .gitignore file: `c/.gitignore`"},
      {EmptyFile{"c/dev-0/in.tsv.bz2"}, "Empty file: `c/dev-0/in.tsv.bz2`"},
      {VaryingNumberOfLines{}, "The number of lines in input and expected file is not the same"},
      {NoTestDirectories{}, "No directories with test data, expected `dev-0` and/or `test-A` directory"},
      {TooManyInputFiles{{"dev-0/in.tsv", "dev-0/in.tsv.gz"}},
       "Too many input files: `dev-0/in.tsv`, `dev-0/in.tsv.gz`"},
      {TooManyExpectedFiles{{"a", "b", "c"}}, "Too many expected files: `a`, `b`, `c`"},
      {OutputFileDetected{{"test-A/out.tsv"}}, "Output file/s detected: `test-A/out.tsv`"},
      {OutputFileDetected{{}}, "Output file/s detected: ``"},
      {CharacterCRDetected{"x"}, "Found CR (Carriage Return, 0x0D) character: `x`"},
      {SpaceSuffixDetect{"x"}, "Found space at the end of line: `x`"},
      {VaryingNumberOfColumns{"x"}, "The file contains varying number of columns: `x`"},
      {BestPossibleValueNotObtainedWithExpectedData{1.0, 0.75},
       "The best possible value was not obtained with the expected data, expected: 1.0 , obtained: 0.75"},
      {NoMetricOfPriorityOne{}, "No metric has priority 1"},
      {NotARegularFile{"c/config.txt"},
       "Not a regular file (a pipe, device or socket cannot be validated): `c/config.txt`"},
      // Paths stand as they are held: relative, doubled slashes, backquotes and blanks.
      {EmptyFile{"./a//b `c` d"}, "Empty file: `./a//b `c` d`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showValidationException(c.failure), c.text);
    // The exception's own text has to agree with the free function, since callers that catch it
    // see just what().
    EXPECT_EQ(std::string(ValidationException(c.failure).what()), c.text);
  }
}

TEST(ValidationException, ValuesOfTheBestValueCaseTakeTheShortestForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double expected;
    double obtained;
    std::string numbers;
  } cases[] = {
      {0.0, 0.0002, "0.0 , obtained: 2.0e-4"},
      {0.0, 0.0001, "0.0 , obtained: 1.0e-4"},
      {1.0, nan, "1.0 , obtained: NaN"},
      {0.0, 0.05, "0.0 , obtained: 5.0e-2"},
      {1.0, 100.0, "1.0 , obtained: 100.0"},
      {1.0, 1e7, "1.0 , obtained: 1.0e7"},
      {0.0, 12345678.0, "0.0 , obtained: 1.2345678e7"},
      {1.0, 0.1 + 0.2, "1.0 , obtained: 0.30000000000000004"},
      {0.0, -0.25, "0.0 , obtained: -0.25"},
      {0.0, -0.0, "0.0 , obtained: -0.0"},
      {1.0, -std::numeric_limits<double>::infinity(), "1.0 , obtained: -Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showValidationException(BestPossibleValueNotObtainedWithExpectedData{c.expected, c.obtained}),
              "The best possible value was not obtained with the expected data, expected: " + c.numbers);
  }
}

TEST(ValidationException, MissingInputAndExpectedFilesAreTheSharedFailures) {
  try {
    throwValidationNoInputFile("challenge/dev-0");
  } catch (const VantuException& e) {
    EXPECT_EQ(std::string(e.what()), "No file with the input: `challenge/dev-0/in.tsv`");
  }
  try {
    // The directory already ends in a slash here, and the expected path still has a single one
    // before the file name.
    throwValidationNoExpectedFile("challenge/dev-0/");
  } catch (const VantuException& e) {
    EXPECT_EQ(std::string(e.what()), "No file with the expected results: `challenge/dev-0/expected.tsv`");
  }
}

}  // namespace
}  // namespace vantu
