/*
 * Turns the text of one item into a typed value, returning failures as values instead of throwing.
 * Numbers try a short-decimal path before the full scan, and probability flags build on that same
 * number reader. A predicted class is trimmed, then tried as a word distribution, and only a text
 * that is none is kept as the label itself. Clippings and annotations are handed to their own
 * readers.
 */
#include "vantu/metrics/item_parsers.hpp"

#include <cstdlib>
#include <optional>

#include <locale.h>

#include "support/number_text.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/annotation_readers.hpp"
#include "vantu/metrics/log_loss_hashed.hpp"

namespace vantu {

namespace {

// The size test comes first because it guards the indexing; `position` must not exceed the text's
// size.
bool endsItem(std::string_view text, std::size_t position) {
  return position == text.size() || text[position] == '\t';
}

// The "C" locale, so that decimal texts convert to floats independently of the process
// locale.
locale_t cLocale() {
  // Built once, on first use, and kept for the life of the process, so callers must not free it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Converts straight to single precision: going through a double would round twice and could give a
// neighbouring float.
float decimalToFloat(const std::string& number) { return strtof_l(number.c_str(), nullptr, cLocale()); }

ReadFailure wrongItem(std::string_view message) { return ReadFailure{std::string(message)}; }

}  // namespace

ReadResult<double> parseNumberItem(std::string_view text) {
  // The short form counts only when it reaches the item's end; otherwise the full scan below
  // decides on the value or the message.
  if (const std::optional<support::ShortDecimal> number = support::readShortDecimal(text)) {
    if (endsItem(text, number->end)) return number->value;
  }
  const std::optional<NumberSyntax> syntax = scanNumber(text);
  if (!syntax) return wrongItem(kNotStartingWithDigit);
  if (!endsItem(text, syntax->end)) return wrongItem(kNumberExpected);
  return support::decimalToDouble(text.substr(0, syntax->end));
}

ReadResult<bool> parseZeroOneItem(std::string_view text) {
  const std::size_t digitsEnd = support::digitRunEnd(text, 0);
  if (digitsEnd == 0) return wrongItem(kNotStartingWithDigit);
  if (!endsItem(text, digitsEnd)) return wrongItem(kNumberExpected);
  // Compared as text, so a digit run of any length cannot overflow: "0001" becomes "1", "000"
  // stops at "0", and "10" fails.
  std::string_view digits = text.substr(0, digitsEnd);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits == "1") return true;
  if (digits == "0") return false;
  return wrongItem(kExpectedZeroOrOne);
}

ReadResult<bool> probabilityToFlag(double value) {
  if (!(value >= 0.0 && value <= 1.0)) return wrongItem(kExpectedProbability);
  return value >= 0.5;
}

ReadResult<bool> parseProbabilityItem(std::string_view text) {
  ReadResult<double> number = parseNumberItem(text);
  if (auto* bad = std::get_if<ReadFailure>(&number)) return *bad;
  return probabilityToFlag(std::get<double>(number));
}

std::string_view trimmedWhiteSpaceAtEnds(std::string_view text) {
  // `first` equal to the text's size means that no character to keep has been seen yet. Decoding
  // runs forward over whole characters, and `end` moves past each one that is kept: " a b " gives
  // first 1 and end 4, hence "a b".
  std::size_t first = text.size();
  std::size_t end = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    if (!support::isWordSeparatorSpace(support::decodeUtf8At(text, position))) {
      if (first == text.size()) first = start;
      end = position;
    }
  }
  if (first == text.size()) return {};
  return text.substr(first, end - first);
}

std::string trimWhiteSpace(std::string_view text) { return std::string(trimmedWhiteSpace(text)); }

TokenList parseTokens(std::string_view text) {
  TokenList tokens;
  // Counting first sizes the list once instead of growing it token by token.
  std::size_t count = 0;
  support::forEachWord(text, [&count](std::string_view) { ++count; });
  tokens.reserve(count);
  support::forEachWord(text, [&tokens](std::string_view token) { tokens.emplace_back(token); });
  return tokens;
}

FieldList parseTabFields(std::string_view text) {
  FieldList fields;
  for (std::string_view field : support::splitAt(text, '\t')) fields.emplace_back(field);
  return fields;
}

CharacterList parseCharacters(std::string_view text) { return support::decodeUtf8Lenient(text); }

ClassLabel parseExpectedClass(std::string_view text) { return trimWhiteSpace(text); }

std::string bestSpecificWord(const LogProbWord& first, const std::vector<LogProbWord>& rest) {
  const LogProbWord* best = &first;
  for (const LogProbWord& candidate : rest) {
    // With the best at (-1, "b"), (-1, "a") is worse and skipped, while (-1, "c") replaces it.
    const bool worse = candidate.first < best->first ||
                       (candidate.first == best->first && candidate.second < best->second);
    if (!worse) best = &candidate;
  }
  return best->second;
}

std::optional<std::optional<std::string>> bestWordOfDistribution(std::string_view text) {
  // Each entry of a distribution holds a colon: a text without one is none (the usual case).
  if (text.find(':') == std::string_view::npos) return std::nullopt;
  auto distribution = parseWordDistribution(text);
  const auto* entries = std::get_if<std::vector<WordSpecWithLogProb>>(&distribution);
  // A label that merely contains a colon ends here: one unreadable entry makes the whole text an
  // ordinary label.
  if (entries == nullptr) return std::nullopt;
  std::optional<LogProbWord> first;
  std::vector<LogProbWord> rest;
  for (const WordSpecWithLogProb& entry : *entries) {
    // Entries without a word give nothing here, so their mass never competes with the named words.
    if (auto word = specificWordEntry(entry)) {
      if (first) {
        rest.push_back(std::move(*word));
      } else {
        first = std::move(*word);
      }
    }
  }
  // The outer optional is set and the inner one empty: a distribution, but one without a named
  // word.
  if (!first) return std::optional<std::string>();
  return std::optional<std::string>(bestSpecificWord(*first, rest));
}

ClassLabel parsePredictedClass(std::string_view text) {
  std::string trimmed = trimWhiteSpace(text);
  // An empty inner value is returned as an absent class; it does not fall back to the raw text.
  if (auto best = bestWordOfDistribution(trimmed)) return *best;
  return trimmed;
}

ReadResult<std::vector<ClippingSpec>> parseClippingSpecsItem(std::string_view text) {
  return parseWholeLine(clippingSpecsParser, text);
}

ReadResult<std::vector<Clipping>> parseClippingsItem(std::string_view text) {
  return parseWholeLine(clippingsParser, text);
}

ReadResult<std::vector<LabeledClipping>> parseLabeledClippingsItem(std::string_view text) {
  return parseWholeLine(labeledClippingsParser, text);
}

// Used by the Accuracy step: the whole (trimmed) text as one single-precision decimal
// number, "-"? digits ("." digits)? ([eE] [+-]? digits)?, nothing else.
std::optional<float> readSinglePrecisionNumber(std::string_view text) {
  // scanNumber accepts a leading plus sign, so it has to be refused before the scan.
  if (text.starts_with('+')) return std::nullopt;
  const std::optional<NumberSyntax> syntax = scanNumber(text);
  // An incomplete tail stays unread, so "1." ends at 1 instead of 2 and is refused, as is any
  // trailing blank.
  if (!syntax || syntax->end != text.size()) return std::nullopt;
  return decimalToFloat(std::string(text));
}

ReadResult<std::vector<Annotation>> parseAnnotationsItem(std::string_view text) {
  return annotationsParser(text);
}

ReadResult<std::vector<ObtainedAnnotation>> parseObtainedAnnotationsItem(std::string_view text) {
  return obtainedAnnotationsParser(text);
}

ReadResult<std::vector<Annotation>> parseSegmentsItem(std::string_view text) {
  return segmentsParser(text);
}

}  // namespace vantu
