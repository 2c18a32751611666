#pragma once

// The failures of challenge validation. Each case is a fixed sentence; a case about one
// file adds ": `path`", a case about several files adds ": `a`, `b`", the best-value case
// adds the two values, and the rest show their sentence alone. The text is what the top
// of the program prints on standard error.

#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "vantu/results.hpp"

namespace vantu {

namespace validation {

#define VANTU_VALIDATION_PATH_CASE(Name)                        \
  struct Name {                                                 \
    std::string path;                                           \
    friend bool operator==(const Name&, const Name&) = default; \
  }
#define VANTU_VALIDATION_PATHS_CASE(Name)                       \
  struct Name {                                                 \
    std::vector<std::string> paths;                             \
    friend bool operator==(const Name&, const Name&) = default; \
  }
#define VANTU_VALIDATION_FIXED_CASE(Name)                       \
  struct Name {                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
  }

VANTU_VALIDATION_PATH_CASE(NoChallengeDirectory);
VANTU_VALIDATION_PATH_CASE(NoConfigFile);
VANTU_VALIDATION_PATH_CASE(NoReadmeFile);
VANTU_VALIDATION_PATH_CASE(NoGitignoreFile);
VANTU_VALIDATION_PATH_CASE(EmptyFile);
VANTU_VALIDATION_FIXED_CASE(VaryingNumberOfLines);
VANTU_VALIDATION_FIXED_CASE(NoTestDirectories);
VANTU_VALIDATION_PATHS_CASE(TooManyInputFiles);
VANTU_VALIDATION_PATHS_CASE(TooManyExpectedFiles);
VANTU_VALIDATION_PATHS_CASE(OutputFileDetected);
VANTU_VALIDATION_PATH_CASE(CharacterCRDetected);
VANTU_VALIDATION_PATH_CASE(SpaceSuffixDetect);
VANTU_VALIDATION_PATH_CASE(VaryingNumberOfColumns);
struct BestPossibleValueNotObtainedWithExpectedData {
  MetricValue expected;
  MetricValue obtained;
  friend bool operator==(const BestPossibleValueNotObtainedWithExpectedData&,
                         const BestPossibleValueNotObtainedWithExpectedData&) = default;
};
VANTU_VALIDATION_FIXED_CASE(NoMetricOfPriorityOne);
// A file that validation reads is a pipe, a device or a socket, which could be read
// without end.
VANTU_VALIDATION_PATH_CASE(NotARegularFile);
// A file that validation would read is a link that leads out of the challenge directory,
// so what it shows is not what is published.
VANTU_VALIDATION_PATH_CASE(LeadsOutOfTheChallenge);

#undef VANTU_VALIDATION_PATH_CASE
#undef VANTU_VALIDATION_PATHS_CASE
#undef VANTU_VALIDATION_FIXED_CASE

}  // namespace validation

using ValidationExceptionCase =
    std::variant<validation::NoChallengeDirectory, validation::NoConfigFile, validation::NoReadmeFile,
                 validation::NoGitignoreFile, validation::EmptyFile, validation::VaryingNumberOfLines,
                 validation::NoTestDirectories, validation::TooManyInputFiles, validation::TooManyExpectedFiles,
                 validation::OutputFileDetected, validation::CharacterCRDetected, validation::SpaceSuffixDetect,
                 validation::VaryingNumberOfColumns, validation::BestPossibleValueNotObtainedWithExpectedData,
                 validation::NoMetricOfPriorityOne, validation::NotARegularFile,
                 validation::LeadsOutOfTheChallenge>;

std::string showValidationException(const ValidationExceptionCase& exceptionCase);

// Thrown as `throw ValidationException(validation::EmptyFile{path})`; what() is its text.
class ValidationException : public std::exception {
 public:
  ValidationException(ValidationExceptionCase exceptionCase);  // NOLINT: every case converts

  const ValidationExceptionCase& exceptionCase() const { return case_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  ValidationExceptionCase case_;
  std::string text_;
};

// The missing input and expected files of a test directory, reported with the program's
// shared failures NoInputFile and NoExpectedFile for the directory joined with "in.tsv" /
// "expected.tsv", whatever variant was meant.
[[noreturn]] void throwValidationNoInputFile(const std::string& testDirectory);
[[noreturn]] void throwValidationNoExpectedFile(const std::string& testDirectory);

}  // namespace vantu
