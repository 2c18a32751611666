#include "support/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "support/utf8.hpp"

namespace vantu::support {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isScalarValue(char32_t c) { return c <= kMaxCodePoint && (c < 0xD800 || c > 0xDFFF); }

// The ICU full mappings (upper case, case folding) of one code point, with nothing
// around it so that no context rule can apply.
enum class FullMapping { Upper, Fold };

std::u32string fullMappingOf(char32_t c, FullMapping mapping) {
  std::array<UChar, 2> source{};
  int32_t sourceLength = 0;
  U16_APPEND_UNSAFE(source.data(), sourceLength, static_cast<UChar32>(c));
  // A full mapping of one code point is at most three code points long.
  std::array<UChar, 16> target{};
  UErrorCode status = U_ZERO_ERROR;
  int32_t targetLength = 0;
  switch (mapping) {
    case FullMapping::Upper:
      targetLength = u_strToUpper(target.data(), static_cast<int32_t>(target.size()), source.data(),
                                  sourceLength, "", &status);
      break;
    case FullMapping::Fold:
      targetLength = u_strFoldCase(target.data(), static_cast<int32_t>(target.size()),
                                   source.data(), sourceLength, U_FOLD_CASE_DEFAULT, &status);
      break;
  }
  if (U_FAILURE(status) || targetLength > static_cast<int32_t>(target.size())) return {c};
  std::u32string out;
  for (int32_t i = 0; i < targetLength;) {
    UChar32 unit;
    U16_NEXT(target.data(), i, targetLength, unit);
    out.push_back(static_cast<char32_t>(unit));
  }
  return out;
}

// The full mappings of the Basic Multilingual Plane, looked up once: asking ICU for a
// one-character string each time is several times slower than the rest of the work.
// An entry holds the mapped code point, or kMultiple when the mapping is longer.
constexpr char32_t kMultiple = 0xFFFFFFFF;
constexpr char32_t kPlaneSize = 0x10000;

class BmpMappingTable {
 public:
  explicit BmpMappingTable(FullMapping mapping) : mapping_(mapping), single_(kPlaneSize) {
    for (char32_t c = 0; c < kPlaneSize; ++c) {
      if (!isScalarValue(c)) {
        single_[c] = c;
        continue;
      }
      const std::u32string mapped = fullMappingOf(c, mapping);
      single_[c] = mapped.size() == 1 ? mapped[0] : kMultiple;
    }
  }

  std::u32string operator()(char32_t c) const {
    if (c < kPlaneSize && single_[c] != kMultiple) return {single_[c]};
    return fullMappingOf(c, mapping_);
  }

 private:
  FullMapping mapping_;
  std::vector<char32_t> single_;
};

std::u32string cachedFullMappingOf(char32_t c, FullMapping mapping) {
  switch (mapping) {
    case FullMapping::Upper: {
      static const BmpMappingTable upper(FullMapping::Upper);
      return upper(c);
    }
    case FullMapping::Fold: {
      static const BmpMappingTable fold(FullMapping::Fold);
      return fold(c);
    }
  }
  std::abort();
}

template <typename MapAscii, typename MapCodePoint>
std::string mapText(std::string_view utf8, MapAscii mapAscii, MapCodePoint mapCodePoint) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    const unsigned char byte = static_cast<unsigned char>(utf8[position]);
    if (byte < 0x80) {
      out.push_back(mapAscii(static_cast<char>(byte)));
      ++position;
      continue;
    }
    for (char32_t mapped : mapCodePoint(decodeUtf8At(utf8, position))) appendUtf8(out, mapped);
  }
  return out;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::u32string lowerCaseOf(char32_t c) {
  // The one multi-character lower-case mapping without a language condition.
  if (c == 0x0130) return U"\u0069\u0307";
  if (!isScalarValue(c)) return {c};
  return {static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)))};
}

std::u32string upperCaseOf(char32_t c) {
  if (!isScalarValue(c)) return {c};
  return cachedFullMappingOf(c, FullMapping::Upper);
}

std::u32string foldCaseOf(char32_t c) {
  if (!isScalarValue(c)) return {c};
  // The full folding where it changes the character; elsewhere the simple lower case,
  // which also covers characters that folding keeps as they are but that have a
  // lower-case form (U+13A0 becomes U+AB70).
  std::u32string folded = cachedFullMappingOf(c, FullMapping::Fold);
  if (folded.size() != 1 || folded[0] != c) return folded;
  return {static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)))};
}

std::string lowerCase(std::string_view utf8) { return mapText(utf8, asciiLower, lowerCaseOf); }
std::string upperCase(std::string_view utf8) { return mapText(utf8, asciiUpper, upperCaseOf); }
std::string foldCase(std::string_view utf8) { return mapText(utf8, asciiLower, foldCaseOf); }

int generalCategory(char32_t c) {
  if (c > kMaxCodePoint) return U_UNASSIGNED;
  return static_cast<int>(u_charType(static_cast<UChar32>(c)));
}

bool isLetter(char32_t c) {
  switch (generalCategory(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

}  // namespace vantu::support
