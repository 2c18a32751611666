#pragma once

// The fixed texts of error messages, and the exception for problems with the input,
// expected and output data: missing files and directories, streams of different
// lengths, unreadable items. Its text is what the top of the program prints on
// standard error.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

namespace vantu {

// The fixed texts of the program's error messages, exactly as they are printed. Users'
// scripts match them, so they change only here and only on purpose. A message built
// around a value (a path, a line number, a name) is made where it is raised, from its
// fixed sentence here where it has one.

// --- The sentences of VantuException ---------------------------------------------------
// A case with a path is printed as its sentence, ": `", the path and backtickText.

inline constexpr std::string_view kNoExpectedFileSentence = "No file with the expected results";
inline constexpr std::string_view kNoOutFileSentence = "No file with the test results";
inline constexpr std::string_view kNoExpectedDirectorySentence = "No directory with the expected results";
inline constexpr std::string_view kNoOutDirectorySentence = "No directory with the test results";
inline constexpr std::string_view kNoExpectedTestDirectorySentence = "No test subdirectory with the expected results";
inline constexpr std::string_view kNoOutTestDirectorySentence = "No test subdirectory with the results obtained";
inline constexpr std::string_view kNoInputFileSentence = "No file with the input";
inline constexpr std::string_view kFileAlreadyThereSentence = "File already there";
inline constexpr std::string_view kTooFewLinesSentence = "Too few lines in the output file";
inline constexpr std::string_view kTooManyLinesSentence = "Too many lines in the output file";
inline constexpr std::string_view kTooFewLinesInInputSentence = "Too few lines in the input file";
inline constexpr std::string_view kTooManyLinesInInputSentence = "Too many lines in the input file";
inline constexpr std::string_view kEmptyOutputSentence = "The output file is empty";
inline constexpr std::string_view kUnexpectedMultipleOutputsSentence =
    "Multiple outputs are not possible in this mode, use -o option to select an output file";
inline constexpr std::string_view kNoHeaderFileSentence = "No file with header specification";

// The closing quote after a path in a message.
inline constexpr std::string_view backtickText = "`";

// --- The messages of the item readers ---------------------------------------------------
// Carried by a line's Wrong item and printed as "Line N: Unexpected data [message]".

inline constexpr std::string_view kNumberExpected = "number expected";
inline constexpr std::string_view kExpectedZeroOrOne = "expected 0 or 1";
inline constexpr std::string_view kExpectedProbability = "expected probability";
inline constexpr std::string_view kCannotParseLine = "cannot parse line";
inline constexpr std::string_view kNotStartingWithDigit = "input does not start with a digit";
inline constexpr std::string_view kTextAfterNumber = "number text found after a number";
inline constexpr std::string_view kEndOfInput = "endOfInput";
inline constexpr std::string_view kSegmentColonExpected = "Colon expected";
inline constexpr std::string_view kOverlappingSegments = "Overlapping segments";
inline constexpr std::string_view kColonExpected = "colon expected";
inline constexpr std::string_view kUnexpectedNumberOfLogProbs = "unexpected number of log probs";
// Raised when a TokenAccuracy line's counts are used (an OtherException).
inline constexpr std::string_view kWrongNumberOfTokens = "wrong number of tokens";

// --- Errors that carry their message only -------------------------------------------------

inline constexpr std::string_view kNoMetricGiven = "no metric given";
inline constexpr std::string_view kMeanMetricNotDefined =
    "Mean/ meta-metric defined only for MultiLabel-F1, WER and CER for the time being";
inline constexpr std::string_view kSelectorsNotForTsv = "selectors not handled for TSVs";
inline constexpr std::string_view kSelectorFailed = "selector failed";
inline constexpr std::string_view kNoParse = "Prelude.read: no parse";
inline constexpr std::string_view kNoBootstrapSamples = "A bootstrap result without samples has no value";
inline constexpr std::string_view kNoBootstrapValues = "No bootstrap values to compute confidence bounds from";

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
