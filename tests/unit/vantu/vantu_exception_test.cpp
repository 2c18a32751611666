/*
 * Pins the exact text of each failure case and how it travels inside the exception. A case value
 * is rendered directly, then wrapped in an exception whose message and stored case must both
 * match. The remaining tests cover catching through the standard base class and the ready-made
 * exceptions.
 */
#include "vantu/vantu_exception.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantu {
namespace {

using namespace failure;

TEST(VantuException, TextsOfAllCases) {
  struct Case {
    VantuExceptionCase exceptionCase;
    std::string text;
  };
  const std::vector<Case> cases = {
      {NoExpectedFile{"dev-0/expected.tsv"}, "No file with the expected results: `dev-0/expected.tsv`"},
      {NoOutFile{"dev-0/out.tsv"}, "No file with the test results: `dev-0/out.tsv`"},
      {NoExpectedDirectory{"exp"}, "No directory with the expected results: `exp`"},
      {NoOutDirectory{"out"}, "No directory with the test results: `out`"},
      {NoExpectedTestDirectory{"exp/test-A"}, "No test subdirectory with the expected results: `exp/test-A`"},
      {NoOutTestDirectory{"./test-A"}, "No test subdirectory with the results obtained: `./test-A`"},
      {NoInputFile{"in.tsv"}, "No file with the input: `in.tsv`"},
      {FileAlreadyThere{"c/README.md"}, "File already there: `c/README.md`"},
      {TooFewLines{}, "Too few lines in the output file"},
      {TooManyLines{}, "Too many lines in the output file"},
      {TooFewLinesInInput{}, "Too few lines in the input file"},
      {TooManyLinesInInput{}, "Too many lines in the input file"},
      {EmptyOutput{}, "The output file is empty"},
      {UnexpectedData{3, "number expected"}, "Line 3: Unexpected data [number expected]"},
      {UnexpectedMultipleOutputs{},
       "Multiple outputs are not possible in this mode, use -o option to select an output file"},
      {OtherException{"wrong number of tokens"}, "wrong number of tokens"},
      {NoHeaderFile{"in-header.tsv"}, "No file with header specification: `in-header.tsv`"},
      // Fields are copied unchanged, nothing escaped.
      {NoOutFile{""}, "No file with the test results: ``"},
      {NoOutFile{"a `b\nc"}, "No file with the test results: `a `b\nc`"},
      {UnexpectedData{0, "x"}, "Line 0: Unexpected data [x]"},
      {UnexpectedData{4294967295u, ""}, "Line 4294967295: Unexpected data []"},
      {UnexpectedData{7, "a]b"}, "Line 7: Unexpected data [a]b]"},
      {OtherException{""}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showVantuException(c.exceptionCase), c.text);
    const VantuException exception(c.exceptionCase);
    EXPECT_EQ(std::string(exception.what()), c.text);
    // Variant equality compares the held alternative as well as its fields, so two cases with the
    // same path but different types would not match.
    EXPECT_EQ(exception.exceptionCase(), c.exceptionCase);
  }
  // The loop cannot notice an alternative that has no row. This count fails when one is added, a
  // reminder to extend the table too.
  EXPECT_EQ(std::variant_size_v<VantuExceptionCase>, 17u);
}

TEST(VantuException, IsCaughtAsAnyException) {
  try {
    throw VantuException(NoInputFile{"dev-0/in.tsv"});
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "No file with the input: `dev-0/in.tsv`");
    // Catching by reference keeps the dynamic type; a handler taking the base by value would slice
    // the object and this cast would give null.
    EXPECT_NE(dynamic_cast<const VantuException*>(&e), nullptr);
  }
}

TEST(VantuException, FixedValues) {
  EXPECT_STREQ(emptyOutputException().what(), "The output file is empty");
  EXPECT_STREQ(unexpectedMultipleOutputsException().what(),
               "Multiple outputs are not possible in this mode, use -o option to select an output file");
}

}  // namespace
}  // namespace vantu
