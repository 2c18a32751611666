#include "vantu/metrics/item_parsers.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <system_error>
#include <locale.h>

#include "support/utf8.hpp"
#include "vantu/metrics/annotation_readers.hpp"
#include "vantu/metrics/log_loss_hashed.hpp"

namespace vantu {

namespace {

bool endsItem(std::string_view text, std::size_t position) {
  return position == text.size() || text[position] == '\t';
}

// The "C" locale, so that decimal texts convert independently of the process locale.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Converts text that is known to be a decimal number.
double decimalToDouble(const std::string& number) { return strtod_l(number.c_str(), nullptr, cLocale()); }

// The powers of ten that a double holds exactly: 10^k = 5^k · 2^k, and 5^k fits in the
// 53-bit mantissa up to k = 22.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPowerOfTen = 22;
// At most 15 significant digits: the digits as an integer stay below 2^53.
constexpr int kMaxExactDigits = 15;

// The value of a syntax-checked decimal number whose significant digits and power of ten
// are both exact in a double: then one multiplication or division, which IEEE rounds
// correctly, gives the correctly rounded value, the same as strtod's. Nothing for the
// other numbers (more digits, a larger power of ten).
std::optional<double> exactlyRoundedShortDecimal(std::string_view number) {
  std::size_t position = 0;
  const bool negative = number[0] == '-';
  if (number[0] == '+' || number[0] == '-') ++position;
  std::uint64_t digits = 0;
  int significantDigits = 0;
  int exponent = 0;
  bool inFraction = false;
  for (; position < number.size() && number[position] != 'e' && number[position] != 'E'; ++position) {
    const char c = number[position];
    if (c == '.') {
      inFraction = true;
      continue;
    }
    if (digits != 0 || c != '0') {  // leading zeros are not significant
      if (++significantDigits > kMaxExactDigits) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (inFraction) --exponent;
  }
  if (position < number.size()) {  // the exponent part
    ++position;
    const bool negativeExponent = number[position] == '-';
    if (number[position] == '+' || number[position] == '-') ++position;
    int written = 0;
    for (; position < number.size(); ++position) {
      written = written * 10 + (number[position] - '0');
      if (written > 1000) return std::nullopt;
    }
    exponent += negativeExponent ? -written : written;
  }
  if (digits == 0) return negative ? -0.0 : 0.0;
  if (exponent < -kMaxExactPowerOfTen || exponent > kMaxExactPowerOfTen) return std::nullopt;
  double value = static_cast<double>(digits);
  value = exponent < 0 ? value / kExactPowersOfTen[-exponent] : value * kExactPowersOfTen[exponent];
  return negative ? -value : value;
}

// The same conversion as decimalToDouble without a copy of the text. Short numbers take
// the exact path above; the others go to std::from_chars, which rounds correctly as
// strtod does but reports an overflow or an underflow instead of giving a value: those
// rare numbers go to strtod, which gives ±infinity and ±0 (or the subnormal) for them.
// `number` must already have passed the syntax check of parseNumberItem.
double decimalViewToDouble(std::string_view number) {
  if (const std::optional<double> value = exactlyRoundedShortDecimal(number)) return *value;
  // from_chars takes no '+' sign; the value without it is the same.
  const std::string_view withoutPlus = !number.empty() && number.front() == '+' ? number.substr(1) : number;
  double value = 0.0;
  const auto [end, error] = std::from_chars(withoutPlus.data(), withoutPlus.data() + withoutPlus.size(), value);
  if (error == std::errc() && end == withoutPlus.data() + withoutPlus.size()) return value;
  return decimalToDouble(std::string(number));
}

float decimalToFloat(const std::string& number) { return strtof_l(number.c_str(), nullptr, cLocale()); }

ReadFailure failure(std::string_view message) { return ReadFailure{std::string(message)}; }

// Calls `onToken` with every maximal run of non-white-space characters, in order.
template <typename OnToken>
void forEachToken(std::string_view text, OnToken onToken) {
  std::size_t position = 0;
  std::size_t tokenStart = std::string_view::npos;
  while (position < text.size()) {
    const std::size_t start = position;
    const char32_t c = support::decodeUtf8At(text, position);
    if (support::isWordSeparatorSpace(c)) {
      if (tokenStart != std::string_view::npos) onToken(text.substr(tokenStart, start - tokenStart));
      tokenStart = std::string_view::npos;
    } else if (tokenStart == std::string_view::npos) {
      tokenStart = start;
    }
  }
  if (tokenStart != std::string_view::npos) onToken(text.substr(tokenStart));
}

}  // namespace

ReadResult<double> parseNumberItem(std::string_view text) {
  const std::optional<NumberSyntax> syntax = scanNumber(text);
  if (!syntax) return failure(kNotStartingWithDigit);
  if (!endsItem(text, syntax->end)) return failure(kNumberExpected);
  return decimalViewToDouble(text.substr(0, syntax->end));
}

ReadResult<bool> parseZeroOneItem(std::string_view text) {
  const std::size_t digitsEnd = support::digitRunEnd(text, 0);
  if (digitsEnd == 0) return failure(kNotStartingWithDigit);
  if (!endsItem(text, digitsEnd)) return failure(kNumberExpected);
  std::string_view digits = text.substr(0, digitsEnd);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits == "1") return true;
  if (digits == "0") return false;
  return failure(kExpectedZeroOrOne);
}

ReadResult<bool> probabilityToFlag(double value) {
  if (!(value >= 0.0 && value <= 1.0)) return failure(kExpectedProbability);
  return value >= 0.5;
}

ReadResult<bool> parseProbabilityItem(std::string_view text) {
  ReadResult<double> number = parseNumberItem(text);
  if (auto* bad = std::get_if<ReadFailure>(&number)) return *bad;
  return probabilityToFlag(std::get<double>(number));
}

std::string trimWhiteSpace(std::string_view text) {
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
  if (first == text.size()) return std::string();
  return std::string(text.substr(first, end - first));
}

TokenList parseTokens(std::string_view text) {
  TokenList tokens;
  // Counting first sizes the list once instead of growing it token by token.
  std::size_t count = 0;
  forEachToken(text, [&count](std::string_view) { ++count; });
  tokens.reserve(count);
  forEachToken(text, [&tokens](std::string_view token) { tokens.emplace_back(token); });
  return tokens;
}

ReferenceList parseReferences(std::string_view text) {
  ReferenceList references;
  for (std::string_view field : support::splitAt(text, '\t')) references.push_back(parseTokens(field));
  return references;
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
    const bool worse = candidate.first < best->first ||
                       (candidate.first == best->first && candidate.second < best->second);
    if (!worse) best = &candidate;
  }
  return best->second;
}

std::optional<std::optional<std::string>> bestWordOfDistribution(std::string_view text) {
  auto distribution = parseWordDistribution(text);
  const auto* entries = std::get_if<std::vector<WordSpecWithLogProb>>(&distribution);
  if (entries == nullptr) return std::nullopt;
  std::optional<LogProbWord> first;
  std::vector<LogProbWord> rest;
  for (const WordSpecWithLogProb& entry : *entries) {
    if (auto word = specificWordEntry(entry)) {
      if (first) {
        rest.push_back(std::move(*word));
      } else {
        first = std::move(*word);
      }
    }
  }
  if (!first) return std::optional<std::string>();
  return std::optional<std::string>(bestSpecificWord(*first, rest));
}

ClassLabel parsePredictedClass(std::string_view text) {
  std::string trimmed = trimWhiteSpace(text);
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
  if (text.starts_with('+')) return std::nullopt;
  const std::optional<NumberSyntax> syntax = scanNumber(text);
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
