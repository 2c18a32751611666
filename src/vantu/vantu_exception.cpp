/*
 * Turns each failure case into its printed text and carries that text in the exception.
 * showVantuException visits the variant and picks the form at compile time: the two message cases
 * first, then the cases with a path, then the bare sentence from sentenceOf. The exception builds
 * its text once, on construction, so what() only returns stored characters.
 */
#include "vantu/vantu_exception.hpp"

#include <type_traits>
#include <utility>

#include "support/always_false.hpp"

namespace vantu {

namespace {

// The fixed sentence of a case with a path or without fields.
template <typename Case>
constexpr std::string_view sentenceOf() {
  using namespace failure;
  // UnexpectedData and OtherException have no branch because the visitor handles them before it
  // asks for a sentence. A new case that does ask for one stops the build at the static_assert
  // until it is added here.
  if constexpr (std::is_same_v<Case, NoExpectedFile>) return kNoExpectedFileSentence;
  else if constexpr (std::is_same_v<Case, NoOutFile>) return kNoOutFileSentence;
  else if constexpr (std::is_same_v<Case, NoExpectedDirectory>) return kNoExpectedDirectorySentence;
  else if constexpr (std::is_same_v<Case, NoOutDirectory>) return kNoOutDirectorySentence;
  else if constexpr (std::is_same_v<Case, NoExpectedTestDirectory>) return kNoExpectedTestDirectorySentence;
  else if constexpr (std::is_same_v<Case, NoOutTestDirectory>) return kNoOutTestDirectorySentence;
  else if constexpr (std::is_same_v<Case, NoInputFile>) return kNoInputFileSentence;
  else if constexpr (std::is_same_v<Case, FileAlreadyThere>) return kFileAlreadyThereSentence;
  else if constexpr (std::is_same_v<Case, TooFewLines>) return kTooFewLinesSentence;
  else if constexpr (std::is_same_v<Case, TooManyLines>) return kTooManyLinesSentence;
  else if constexpr (std::is_same_v<Case, TooFewLinesInInput>) return kTooFewLinesInInputSentence;
  else if constexpr (std::is_same_v<Case, TooManyLinesInInput>) return kTooManyLinesInInputSentence;
  else if constexpr (std::is_same_v<Case, EmptyOutput>) return kEmptyOutputSentence;
  else if constexpr (std::is_same_v<Case, UnexpectedMultipleOutputs>) return kUnexpectedMultipleOutputsSentence;
  else if constexpr (std::is_same_v<Case, NoHeaderFile>) return kNoHeaderFileSentence;
  else static_assert(support::kAlwaysFalse<Case>, "this case has no fixed sentence");
}

// Matches by the member name path, so a new path case needs a sentence above but no change to the
// visitor.
template <typename Case>
concept HasPath = requires(const Case& c) { c.path; };

}  // namespace

std::string showVantuException(const VantuExceptionCase& exceptionCase) {
  return std::visit(
      [](const auto& c) -> std::string {
        using Case = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Case, failure::UnexpectedData>) {
          return "Line " + std::to_string(c.lineNumber) + ": Unexpected data [" + c.message + "]";
        } else if constexpr (std::is_same_v<Case, failure::OtherException>) {
          return c.message;
        } else if constexpr (HasPath<Case>) {
          // NoOutFile{"a/out.tsv"} gives "No file with the test results: `a/out.tsv`".
          return std::string(sentenceOf<Case>()) + ": `" + c.path + std::string(backtickText);
        } else {
          return std::string(sentenceOf<Case>());
        }
      },
      exceptionCase);
}

// The text is built from case_, not from the parameter, which has been moved from by then. This
// relies on case_ being declared before text_ in the class, as members are initialised in that
// order.
VantuException::VantuException(VantuExceptionCase exceptionCase)
    : case_(std::move(exceptionCase)), text_(showVantuException(case_)) {}

std::string showVantuException(const VantuException& exception) { return exception.what(); }

const VantuException& emptyOutputException() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; throwing it throws a copy.
  static const VantuException exception(failure::EmptyOutput{});
  return exception;
}

const VantuException& unexpectedMultipleOutputsException() {
  static const VantuException exception(failure::UnexpectedMultipleOutputs{});
  return exception;
}

}  // namespace vantu
