#pragma once

// The exception for problems with the input, expected and output data: missing files
// and directories, streams of different lengths, unreadable items. Its text is what the
// top of the program prints on standard error.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

#include "vantu/error_texts.hpp"

namespace vantu {

namespace failure {

#define VANTU_PATH_CASE(Name)                                   \
  struct Name {                                                 \
    std::string path;                                           \
    friend bool operator==(const Name&, const Name&) = default; \
  }
#define VANTU_FIXED_CASE(Name)                                  \
  struct Name {                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
  }

VANTU_PATH_CASE(NoExpectedFile);
VANTU_PATH_CASE(NoOutFile);
VANTU_PATH_CASE(NoExpectedDirectory);
VANTU_PATH_CASE(NoOutDirectory);
VANTU_PATH_CASE(NoExpectedTestDirectory);
VANTU_PATH_CASE(NoOutTestDirectory);
VANTU_PATH_CASE(NoInputFile);
VANTU_PATH_CASE(FileAlreadyThere);
VANTU_FIXED_CASE(TooFewLines);
VANTU_FIXED_CASE(TooManyLines);
VANTU_FIXED_CASE(TooFewLinesInInput);
VANTU_FIXED_CASE(TooManyLinesInInput);
VANTU_FIXED_CASE(EmptyOutput);
struct UnexpectedData {
  std::uint32_t lineNumber = 0;
  std::string message;
  friend bool operator==(const UnexpectedData&, const UnexpectedData&) = default;
};
VANTU_FIXED_CASE(UnexpectedMultipleOutputs);
struct OtherException {
  std::string message;
  friend bool operator==(const OtherException&, const OtherException&) = default;
};
VANTU_PATH_CASE(NoHeaderFile);

#undef VANTU_PATH_CASE
#undef VANTU_FIXED_CASE

}  // namespace failure

// The 17 cases, in their fixed order.
using VantuExceptionCase =
    std::variant<failure::NoExpectedFile, failure::NoOutFile, failure::NoExpectedDirectory,
                 failure::NoOutDirectory, failure::NoExpectedTestDirectory, failure::NoOutTestDirectory,
                 failure::NoInputFile, failure::FileAlreadyThere, failure::TooFewLines,
                 failure::TooManyLines, failure::TooFewLinesInInput, failure::TooManyLinesInInput,
                 failure::EmptyOutput, failure::UnexpectedData, failure::UnexpectedMultipleOutputs,
                 failure::OtherException, failure::NoHeaderFile>;

// The text of a case: "<sentence>: `<path>`" for the path cases, "Line N: Unexpected
// data [message]", the message alone for OtherException, else the fixed sentence.
// No text ends in a line break; nothing is escaped.
std::string showVantuException(const VantuExceptionCase& exceptionCase);

// Thrown as `throw VantuException(failure::NoOutFile{path})`; what() is its text.
class VantuException : public std::exception {
 public:
  VantuException(VantuExceptionCase exceptionCase);  // NOLINT: every case converts

  const VantuExceptionCase& exceptionCase() const { return case_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  VantuExceptionCase case_;
  std::string text_;
};

std::string showVantuException(const VantuException& exception);

// "The output file is empty": thrown by the evaluation of an output file of size 0.
const VantuException& emptyOutputException();
// "Multiple outputs are not possible in this mode, ...": thrown by the commands that
// work on exactly one output when they got none or several.
const VantuException& unexpectedMultipleOutputsException();

}  // namespace vantu
