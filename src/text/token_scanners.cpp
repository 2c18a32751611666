#include "text/token_scanners.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "support/regex.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

// Each scanner is a chain of stages, one per rewrite rule, that push their output to the
// next stage a character at a time. A rule whose pattern is two single characters keeps
// the last character back until the next one shows whether the two match; a match takes
// both, so matches never overlap, exactly as the rule's left-to-right search finds them.
// The 8-bit stages see bytes: every class they test is ASCII, and the bytes of a
// multi-byte character fall in the same classes as the character itself.

// \s of the patterns (no UCP): TAB, LF, VT, FF, CR, SPACE.
constexpr bool isPatternSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
// \w of the patterns (no UCP).
bool isPatternWord(char32_t c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The end of a chain of bytes: the bytes written.
struct ByteSink {
  std::string& out;
  void push(char32_t byte) { out.push_back(static_cast<char>(byte)); }
  void finish() {}
};

// The end of a chain of code points: their UTF-8 written.
struct CodePointSink {
  std::string& out;
  void push(char32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      support::appendUtf8(out, c);
    }
  }
  void finish() {}
};

// "\s+" -> " ".
template <typename Next>
struct CollapseSpaceRuns {
  explicit CollapseSpaceRuns(Next n) : next(n) {}
  Next next;
  bool inRun = false;
  void push(char32_t c) {
    if (isPatternSpace(c)) {
      if (!inRun) next.push(' ');
      inRun = true;
      return;
    }
    inRun = false;
    next.push(c);
  }
  void finish() { next.finish(); }
};

// "\s{2,}" -> " ": a lone white-space character stays as it is.
template <typename Next>
struct CollapseLongSpaceRuns {
  explicit CollapseLongSpaceRuns(Next n) : next(n) {}
  Next next;
  char32_t first = 0;
  std::size_t run = 0;
  void push(char32_t c) {
    if (isPatternSpace(c)) {
      if (run++ == 0) first = c;
      return;
    }
    endRun();
    next.push(c);
  }
  void finish() {
    endRun();
    next.finish();
  }
  void endRun() {
    if (run == 1) next.push(first);
    if (run >= 2) next.push(' ');
    run = 0;
  }
};

// A one-character rule: every character of the class padded with spaces.
template <bool (*inClass)(char32_t), typename Next>
struct PadCharacters {
  explicit PadCharacters(Next n) : next(n) {}
  Next next;
  void push(char32_t c) {
    if (!inClass(c)) {
      next.push(c);
      return;
    }
    next.push(' ');
    next.push(c);
    next.push(' ');
  }
  void finish() { next.finish(); }
};

// A two-character rule "(A)(B)": a character of A followed by one of B is replaced by
// `Replace::write(a, b, next)`; everything else passes unchanged.
template <bool (*first)(char32_t), bool (*second)(char32_t), typename Replace, typename Next>
struct PairRule {
  explicit PairRule(Next n) : next(n) {}
  Next next;
  std::optional<char32_t> held;
  void push(char32_t c) {
    if (held && first(*held) && second(c)) {
      Replace::write(*held, c, next);
      held.reset();
      return;
    }
    if (held) next.push(*held);
    held = c;
  }
  void finish() {
    if (held) next.push(*held);
    held.reset();
    next.finish();
  }
};

// "$1 $2 ": the second character split off from the first.
struct SpaceAfterEach {
  template <typename Next>
  static void write(char32_t a, char32_t b, Next& next) {
    next.push(a);
    next.push(' ');
    next.push(b);
    next.push(' ');
  }
};

// " $1 $2": the first character split off from the second.
struct SpaceBeforeEach {
  template <typename Next>
  static void write(char32_t a, char32_t b, Next& next) {
    next.push(' ');
    next.push(a);
    next.push(' ');
    next.push(b);
  }
};

// The text without its leading and trailing white space (trimTextWhiteSpace's set).
void trimEnds(std::string& text) {
  const std::string_view kept = support::trimSpace(text);
  const auto begin = static_cast<std::size_t>(kept.data() - text.data());
  text.erase(begin + kept.size());
  text.erase(0, begin);
}

// ---- 13a ----

// [\{-\~\[-\` -\&\(-\+\:-\@\/]
constexpr bool isV13aPunctuation(char32_t c) {
  return (c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
         (c >= ':' && c <= '@') || c == '/';
}
constexpr bool isNotDigit(char32_t c) { return !isAsciiDigit(c); }
constexpr bool isPeriodOrComma(char32_t c) { return c == '.' || c == ','; }
constexpr bool isDash(char32_t c) { return c == '-'; }

// ---- v14 ----

// Whether a code point is in a Unicode property class of the patterns (\p{P}, \p{S}),
// as PCRE2 decides it: looked up once per code point and thread.
class PropertyClass {
 public:
  explicit PropertyClass(const char* property)
      : pattern_(support::Regex::compile(std::string("\\A") + property + "\\z", support::Regex::Mode::Utf)) {
    for (char32_t c = 0; c < 0x80; ++c) ascii_[c] = lookUp(c);
  }

  bool contains(char32_t c, std::unordered_map<char32_t, bool>& cache) const {
    if (c < 0x80) return ascii_[c];
    const auto found = cache.find(c);
    if (found != cache.end()) return found->second;
    const bool inClass = lookUp(c);
    cache.emplace(c, inClass);
    return inClass;
  }

 private:
  bool lookUp(char32_t c) const {
    std::string text;
    support::appendUtf8(text, c);
    return pattern_.search(text).has_value();
  }

  support::Regex pattern_;
  std::array<bool, 0x80> ascii_{};
};

bool isUnicodePunctuation(char32_t c) {
  static const PropertyClass punctuation("\\p{P}");
  thread_local std::unordered_map<char32_t, bool> cache;
  return punctuation.contains(c, cache);
}

bool isUnicodeSymbol(char32_t c) {
  static const PropertyClass symbols("\\p{S}");
  thread_local std::unordered_map<char32_t, bool> cache;
  return symbols.contains(c, cache);
}

}  // namespace

std::string scanMinimalistic(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  CollapseLongSpaceRuns<ByteSink> chain{ByteSink{out}};
  const auto pushPadded = [&chain](std::string_view token) {
    chain.push(' ');
    for (const char c : token) chain.push(static_cast<unsigned char>(c));
    chain.push(' ');
  };
  std::size_t position = 0;
  while (position < text.size()) {
    if (isPatternSpace(static_cast<unsigned char>(text[position]))) {
      chain.push(static_cast<unsigned char>(text[position++]));
      continue;
    }
    // A run of non-space characters, cut into its tokens: from a word character up to the
    // run's last word character, or a run of characters that are neither.
    std::size_t runEnd = position;
    while (runEnd < text.size() && !isPatternSpace(static_cast<unsigned char>(text[runEnd]))) ++runEnd;
    while (position < runEnd) {
      std::size_t tokenEnd = position;
      if (isPatternWord(static_cast<unsigned char>(text[position]))) {
        tokenEnd = runEnd;
        while (!isPatternWord(static_cast<unsigned char>(text[tokenEnd - 1]))) --tokenEnd;
      } else {
        while (tokenEnd < runEnd && !isPatternWord(static_cast<unsigned char>(text[tokenEnd]))) ++tokenEnd;
      }
      pushPadded(text.substr(position, tokenEnd - position));
      position = tokenEnd;
    }
  }
  chain.finish();
  trimEnds(out);
  return out;
}

namespace {

// The 13a rules run one after another over whole buffers: each reads the text that the
// one before wrote, as its rewrite rule reads the text of the rule before it. A rule of
// two single-character classes finds its matches left to right without overlap: where
// the pair at a position matches, both characters are replaced and the search goes on
// after them.

// The classes of the 13a rules, by byte (the bytes of a longer character are in none).
enum V13aClass : std::uint8_t {
  kPunctuation = 1,
  kDigit = 2,
  kPeriodOrComma = 4,
  kDash = 8,
  kPatternSpace = 16,
};
constexpr auto kV13aClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (char32_t c = 0; c < 0x80; ++c) {
    std::uint8_t byteClass = 0;
    if (isV13aPunctuation(c)) byteClass |= kPunctuation;
    if (isAsciiDigit(c)) byteClass |= kDigit;
    if (isPeriodOrComma(c)) byteClass |= kPeriodOrComma;
    if (isDash(c)) byteClass |= kDash;
    if (isPatternSpace(c)) byteClass |= kPatternSpace;
    classes[c] = byteClass;
  }
  return classes;
}();

std::uint8_t v13aClass(char c) { return kV13aClasses[static_cast<unsigned char>(c)]; }

// The text with a space added at each end, every character of the 13a punctuation padded
// with spaces, and the union of the classes of the characters not padded.
struct PaddedText {
  std::string text;
  std::uint8_t classes = 0;
};

PaddedText padV13aPunctuation(std::string_view text) {
  PaddedText padded;
  padded.text.resize(3 * (text.size() + 2));  // each character padded at most
  char* out = padded.text.data();
  std::uint8_t classes = 0;
  const auto put = [](char c, char* at, std::uint8_t& classes) {
    const std::uint8_t byteClass = v13aClass(c);
    if (byteClass & kPunctuation) {
      at[0] = ' ';
      at[1] = c;
      at[2] = ' ';
      return at + 3;
    }
    classes |= byteClass;
    at[0] = c;
    return at + 1;
  };
  out = put(' ', out, classes);
  for (const char c : text) out = put(c, out, classes);
  out = put(' ', out, classes);
  padded.text.resize(static_cast<std::size_t>(out - padded.text.data()));
  padded.classes = classes;
  return padded;
}

// Whether the byte is in the classes of `mask`, or with `outside` in none of them.
template <std::uint8_t mask, bool outside = false>
bool inClass(char c) {
  return ((v13aClass(c) & mask) != 0) != outside;
}

// The first byte at or after `from` in the classes of `mask`; `end` for none.
template <std::uint8_t mask>
const char* findClass(const char* from, const char* end) {
  while (from < end && !inClass<mask>(*from)) ++from;
  return from;
}

enum class Split { AfterFirst, BeforeSecond };
enum class Key { First, Second };

// The rule "(A)(B)" over `in`, its result in `out`: a character of A followed by one of B
// written "$1 $2 " (AfterFirst) or " $1 $2" (BeforeSecond). One side of the pair, the key,
// is a class of few characters (`keyMask`); the other is `otherMask`, or with
// `otherOutside` the characters outside it. Every match has a key character in it, so the
// key characters are visited in order and the text between them copied: the leftmost
// match after the last one is at the first key that pairs.
template <Key key, std::uint8_t keyMask, std::uint8_t otherMask, bool otherOutside, Split split>
void rewritePairs(const std::string& in, std::string& out) {
  out.resize(2 * in.size());  // each match of two characters writes four
  char* written = out.data();
  const char* const begin = in.data();
  const char* const end = begin + in.size();
  const char* copied = begin;  // the characters before it are written
  for (const char* at = findClass<keyMask>(begin, end); at < end; at = findClass<keyMask>(at + 1, end)) {
    const bool pairs = key == Key::First ? at + 1 < end && inClass<otherMask, otherOutside>(at[1])
                                         : at > copied && inClass<otherMask, otherOutside>(at[-1]);
    if (!pairs) continue;
    const char* const pair = key == Key::First ? at : at - 1;
    if (pair < copied) continue;  // its first character belongs to the match before
    written = std::copy(copied, pair, written);
    if (split == Split::AfterFirst) {
      written[0] = pair[0];
      written[1] = ' ';
      written[2] = pair[1];
      written[3] = ' ';
    } else {
      written[0] = ' ';
      written[1] = pair[0];
      written[2] = ' ';
      written[3] = pair[1];
    }
    written += 4;
    copied = pair + 2;
  }
  written = std::copy(copied, end, written);
  out.resize(static_cast<std::size_t>(written - out.data()));
}

// "\s+" -> " " in place.
void collapseSpaceRunsInPlace(std::string& text) {
  char* written = text.data();
  const char* const end = written + text.size();
  bool inRun = false;
  for (const char* position = written; position < end; ++position) {
    const char c = *position;
    if (v13aClass(c) & kPatternSpace) {
      if (!inRun) *written++ = ' ';
      inRun = true;
      continue;
    }
    inRun = false;
    *written++ = c;
  }
  text.resize(static_cast<std::size_t>(written - text.data()));
}

}  // namespace

std::string scanV13a(std::string_view text) {
  PaddedText padded = padV13aPunctuation(text);
  std::string& current = padded.text;
  // The other buffer of the rules: the thread's own, kept from text to text unless large.
  thread_local std::string other;
  // The rules of periods and commas, and of a dash after a digit, change nothing in a
  // text without those.
  if (padded.classes & kPeriodOrComma) {
    // "([^0-9])([\.,])" -> "$1 $2 ", then "([\.,])([^0-9])" -> " $1 $2"
    rewritePairs<Key::Second, kPeriodOrComma, kDigit, true, Split::AfterFirst>(current, other);
    rewritePairs<Key::First, kPeriodOrComma, kDigit, true, Split::BeforeSecond>(other, current);
  }
  if (padded.classes & kDash) {
    // "([0-9])(-)" -> "$1 $2 "
    rewritePairs<Key::Second, kDash, kDigit, false, Split::AfterFirst>(current, other);
    current.swap(other);
  }
  constexpr std::size_t kBufferKept = 1 << 20;
  if (other.capacity() > kBufferKept) std::string().swap(other);
  collapseSpaceRunsInPlace(current);
  trimEnds(current);
  return std::move(current);
}

std::string scanV14International(std::string_view text) {
  std::string out;
  out.reserve(2 * text.size());
  using Collapse = CollapseSpaceRuns<CodePointSink>;
  using Symbols = PadCharacters<isUnicodeSymbol, Collapse>;
  using PunctuationNonDigit = PairRule<isUnicodePunctuation, isNotDigit, SpaceBeforeEach, Symbols>;
  PairRule<isNotDigit, isUnicodePunctuation, SpaceAfterEach, PunctuationNonDigit> chain{
      PunctuationNonDigit{Symbols{Collapse{CodePointSink{out}}}}};
  std::size_t position = 0;
  while (position < text.size()) chain.push(support::decodeUtf8At(text, position));
  chain.finish();
  trimEnds(out);
  return out;
}

}  // namespace vantu
