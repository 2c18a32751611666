/*
 * Checks that each function raising a missing-path error puts the path, in backquotes, after a
 * text that tells which file or directory was sought.
 */
#include "vantu/inputs/missing_path_errors.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/exception_messages.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::messageOf;

TEST(MissingPathErrors, CarryThePathInTheirMessage) {
  struct Case {
    // Plain function pointers let one loop drive functions that differ only in their message.
    void (*raise)(const std::string&);
    std::string message;
  } cases[] = {
      {throwNoInputFile, "No file with the input: `dev-0/in.tsv`"},
      {throwNoOutFile, "No file with the test results: `dev-0/in.tsv`"},
      {throwNoOutDirectory, "No directory with the test results: `dev-0/in.tsv`"},
      {throwNoOutTestDirectory, "No test subdirectory with the results obtained: `dev-0/in.tsv`"},
      {throwNoExpectedFile, "No file with the expected results: `dev-0/in.tsv`"},
      {throwNoExpectedDirectory, "No directory with the expected results: `dev-0/in.tsv`"},
      {throwNoExpectedTestDirectory, "No test subdirectory with the expected results: `dev-0/in.tsv`"},
      {throwNoHeaderFile, "No file with header specification: `dev-0/in.tsv`"},
  };
  // The call is wrapped in a lambda so that the exception arises inside messageOf, which hands
  // back its text for comparison.
  for (const Case& c : cases) EXPECT_EQ(messageOf([&c] { c.raise("dev-0/in.tsv"); }), c.message);
}

}  // namespace
}  // namespace vantu
