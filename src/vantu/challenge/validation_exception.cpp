/*
 * Turns a failed check of a challenge into the text shown to the user. Each case of the variant is
 * matched with its fixed sentence at compile time, and the members of the case decide what follows
 * it: one path, several paths, two metric values or nothing. The exception builds the whole text
 * when it is constructed, so what() only hands out a pointer to stored characters. The two
 * functions at the end raise a VantuException instead of a ValidationException.
 */
#include "vantu/challenge/validation_exception.hpp"

#include <string_view>
#include <type_traits>
#include <utility>

#include "support/always_false.hpp"
#include "support/number_text.hpp"
#include "support/paths.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// The choice is made by type. The last branch depends on Case, so its static_assert fires only
// when this is instantiated for a case without a sentence: such a case stops the build.
template <typename Case>
constexpr std::string_view sentenceOf() {
  using namespace validation;
  if constexpr (std::is_same_v<Case, NoChallengeDirectory>) return "No challenge directory";
  else if constexpr (std::is_same_v<Case, NoConfigFile>) return "No config.txt file";
  else if constexpr (std::is_same_v<Case, NoReadmeFile>) return "No README.md file";
  else if constexpr (std::is_same_v<Case, NoGitignoreFile>) return "No .gitignore file";
  else if constexpr (std::is_same_v<Case, EmptyFile>) return "Empty file";
  else if constexpr (std::is_same_v<Case, VaryingNumberOfLines>)
    return "The number of lines in input and expected file is not the same";
  else if constexpr (std::is_same_v<Case, NoTestDirectories>)
    return "No directories with test data, expected `dev-0` and/or `test-A` directory";
  else if constexpr (std::is_same_v<Case, TooManyInputFiles>) return "Too many input files";
  else if constexpr (std::is_same_v<Case, TooManyExpectedFiles>) return "Too many expected files";
  else if constexpr (std::is_same_v<Case, OutputFileDetected>) return "Output file/s detected";
  else if constexpr (std::is_same_v<Case, CharacterCRDetected>) return "Found CR (Carriage Return, 0x0D) character";
  else if constexpr (std::is_same_v<Case, SpaceSuffixDetect>) return "Found space at the end of line";
  else if constexpr (std::is_same_v<Case, VaryingNumberOfColumns>) return "The file contains varying number of columns";
  else if constexpr (std::is_same_v<Case, BestPossibleValueNotObtainedWithExpectedData>)
    return "The best possible value was not obtained with the expected data, expected: ";
  else if constexpr (std::is_same_v<Case, NoMetricOfPriorityOne>) return "No metric has priority 1";
  else if constexpr (std::is_same_v<Case, NotARegularFile>)
    return "Not a regular file (a pipe, device or socket cannot be validated)";
  else if constexpr (std::is_same_v<Case, LeadsOutOfTheChallenge>)
    return "Leads out of the challenge directory (a link to a file outside it is not published)";
  else static_assert(support::kAlwaysFalse<Case>, "every case has its sentence");
}

// The formatter asks for the member, not for a list of types, so a new case with a path needs no
// formatting code of its own.
template <typename Case>
concept HasPath = requires(const Case& c) { c.path; };
template <typename Case>
concept HasPaths = requires(const Case& c) { c.paths; };

// Each separator closes one path and opens the next, so a and b give `a`, `b`. An empty list gives
// two backticks with nothing between them.
std::string quotedPaths(const std::vector<std::string>& paths) {
  std::string text = "`";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) text += "`, `";
    text += paths[i];
  }
  return text + "`";
}

}  // namespace

// std::visit instantiates the lambda for every case of the variant, which is how the static_assert
// in sentenceOf comes to cover them all.
std::string showValidationException(const ValidationExceptionCase& exceptionCase) {
  return std::visit(
      [](const auto& c) -> std::string {
        using Case = std::decay_t<decltype(c)>;
        const std::string sentence(sentenceOf<Case>());
        if constexpr (std::is_same_v<Case, validation::BestPossibleValueNotObtainedWithExpectedData>) {
          // This sentence already ends with a colon and a space, so the expected value follows it
          // directly.
          return sentence + support::showDouble(c.expected) + " , obtained: " + support::showDouble(c.obtained);
        } else if constexpr (HasPath<Case>) {
          return sentence + ": `" + c.path + "`";
        } else if constexpr (HasPaths<Case>) {
          return sentence + ": " + quotedPaths(c.paths);
        } else {
          return sentence;
        }
      },
      exceptionCase);
}

// case_ is declared before text_ and therefore initialised first. The text must be made from
// case_, as the parameter has been moved from by then; swapping the two members in the class would
// read case_ before it is constructed.
ValidationException::ValidationException(ValidationExceptionCase exceptionCase)
    : case_(std::move(exceptionCase)), text_(showValidationException(case_)) {}

void throwValidationNoInputFile(const std::string& testDirectory) {
  throw VantuException(failure::NoInputFile{support::joinPath(testDirectory, std::string(defaultInputFile))});
}

void throwValidationNoExpectedFile(const std::string& testDirectory) {
  throw VantuException(failure::NoExpectedFile{support::joinPath(testDirectory, std::string(defaultExpectedFile))});
}

}  // namespace vantu
