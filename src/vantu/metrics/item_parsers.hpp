#pragma once

// The readers that turn the text of one expected or output item into the value a metric
// kind compares. A reader never throws on bad input: it returns the message, which the
// line stream carries as a Wrong item until the step check reports it with the line
// number.
//
// White space, wherever these readers cut or trim, is U+0009..U+000D and the Zs
// characters (support::isWordSeparatorSpace); the whole-line readers of metric-module
// items separate their items by blanks (SPACE and TAB) only.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/utf8.hpp"
#include "vantu/metrics/annotations.hpp"
#include "vantu/metrics/bio.hpp"
#include "vantu/metrics/clippings.hpp"
#include "vantu/metrics/number_readers.hpp"
#include "vantu/metrics/prob_list.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

using TokenList = std::vector<std::string>;
using FieldList = std::vector<std::string>;
using CharacterList = std::u32string;
// A Macro-F class; the output's is absent for a distribution without a specific word.
using ClassLabel = std::optional<std::string>;

// [+-]digits(.digits)?([eE][+-]?digits)? at the start, followed by the end of the text
// or a TAB (the rest after the TAB is ignored). An incomplete fraction or exponent is
// left unread, so "1." and "1e" give "number expected". Overflow gives an infinity.
ReadResult<double> parseNumberItem(std::string_view text);
// Digits only (no sign), then the end or a TAB; the value 0 or 1, leading zeros allowed.
ReadResult<bool> parseZeroOneItem(std::string_view text);
// A number as parseNumberItem reads it, then probabilityToFlag.
ReadResult<bool> parseProbabilityItem(std::string_view text);
// [0, 0.5) is false, [0.5, 1] is true; NaN or anything else gives "expected probability".
ReadResult<bool> probabilityToFlag(double value);

// The text without its leading and trailing white space, as a view into `text`; inline
// for the usual case of nothing to trim (a character that is no white space at either end).
std::string_view trimmedWhiteSpaceAtEnds(std::string_view text);
inline std::string_view trimmedWhiteSpace(std::string_view text) {
  // An ASCII byte is always a character of its own.
  const auto isAsciiNonSpace = [](char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return code < 0x80 && !support::isWordSeparatorSpace(code);
  };
  if (!text.empty() && isAsciiNonSpace(text.front()) && isAsciiNonSpace(text.back())) return text;
  return trimmedWhiteSpaceAtEnds(text);
}
// The same as a string of its own.
std::string trimWhiteSpace(std::string_view text);

// The maximal runs of non-white-space characters, in order.
TokenList parseTokens(std::string_view text);
// Cut at every TAB, empty fields kept, nothing trimmed.
FieldList parseTabFields(std::string_view text);
// The code points of the text, white space included.
CharacterList parseCharacters(std::string_view text);

// The trimmed text, always present.
ClassLabel parseExpectedClass(std::string_view text);
// The trimmed text when it is not a word distribution; otherwise the best specific word
// of the distribution, absent when it names none.
ClassLabel parsePredictedClass(std::string_view text);

// A (log probability, word) pair of a word distribution.
using LogProbWord = std::pair<double, std::string>;
// Walks the pairs in order; a later pair replaces the best so far unless its log
// probability is lower, or equal with a word that sorts before the best's (code-point
// order). So the highest log probability wins; on a tie the greatest word; among equal
// words the later entry.
std::string bestSpecificWord(const LogProbWord& first, const std::vector<LogProbWord>& rest);
// The best specific word of the word distribution `text`: nullopt when the text is no
// word distribution; an absent word when it names no specific word.
std::optional<std::optional<std::string>> bestWordOfDistribution(std::string_view text);

// Blank-separated metric-module items filling the whole text (none for an empty or
// all-blank text); every failure gives "cannot parse line".
template <typename Reader>
auto parseWholeLine(Reader reader, std::string_view text)
    -> ReadResult<std::vector<detail::ItemOf<Reader>>> {
  auto result = whitespaceSeparated(std::move(reader))(text);
  if (std::holds_alternative<ReadFailure>(result)) return ReadFailure{std::string(kCannotParseLine)};
  return result;
}

ReadResult<std::vector<ClippingSpec>> parseClippingSpecsItem(std::string_view text);
ReadResult<std::vector<Clipping>> parseClippingsItem(std::string_view text);
ReadResult<std::vector<LabeledClipping>> parseLabeledClippingsItem(std::string_view text);

// The whole text as one single-precision decimal number: "-"? digits ("." digits)?
// ([eE] [+-]? digits)? and nothing else (no plus sign, no blanks).
std::optional<float> readSinglePrecisionNumber(std::string_view text);

// The annotation readers, their messages passed on unchanged.
ReadResult<std::vector<Annotation>> parseAnnotationsItem(std::string_view text);
ReadResult<std::vector<ObtainedAnnotation>> parseObtainedAnnotationsItem(std::string_view text);
ReadResult<std::vector<Annotation>> parseSegmentsItem(std::string_view text);

}  // namespace vantu
