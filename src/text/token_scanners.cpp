#include "text/token_scanners.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "support/byte_words.hpp"
#include "support/regex.hpp"
#include "support/thread_scratch.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

// The minimalistic and v14 scanners are chains of stages, one per rewrite rule, that push their output to the
// next stage a character at a time. A rule whose pattern is two single characters keeps
// the last character back until the next one shows whether the two match; a match takes
// both, so matches never overlap, exactly as the rule's left-to-right search finds them.
// The 8-bit stages see bytes: every class they test is ASCII, and the bytes of a
// multi-byte character fall in the same classes as the character itself.

// \s of the patterns (no UCP): TAB, LF, VT, FF, CR, SPACE.
constexpr bool isPatternSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool isNotDigit(char32_t c) { return !isAsciiDigit(c); }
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

// ---- v14 ----

// The answers of a property class for the code points looked up on a thread.
using PropertyCache = std::unordered_map<char32_t, bool>;

// Whether a code point is in a Unicode property class of the patterns (\p{P}, \p{S}),
// as PCRE2 decides it: looked up once per code point and thread.
class PropertyClass {
 public:
  explicit PropertyClass(const char* property)
      : pattern_(support::Regex::compile(std::string("\\A") + property + "\\z", support::Regex::Mode::Utf)) {
    for (char32_t c = 0; c < 0x80; ++c) ascii_[c] = lookUp(c);
  }

  bool contains(char32_t c, PropertyCache& cache) const {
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
  return punctuation.contains(c, support::threadScratch<PropertyCache, struct PunctuationCache>());
}

bool isUnicodeSymbol(char32_t c) {
  static const PropertyClass symbols("\\p{S}");
  return symbols.contains(c, support::threadScratch<PropertyCache, struct SymbolCache>());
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

// The 13a rules only ever add spaces, and the last of them makes every run of white space
// one space, so the tokenized text is the text's bytes other than white space with one
// space wherever a rule or the text put space between two of them. The scanner decides
// that between each two neighbouring bytes from the bytes around them, writing once.
//
// The rules, on the text with a space at each end:
//   1. every punctuation character (SPACE included) padded with spaces;
//   2. "([^0-9])([\.,])" -> "$1 $2 ", then 3. "([\.,])([^0-9])" -> " $1 $2";
//   4. "([0-9])(-)" -> "$1 $2 ".
// Periods and commas are in no other class, so rules 2 and 3 act on each run of them
// apart. Within a run every two are split. Before a run there is no split only where the
// run is one character between digits ("3.14"). After it there is none only where a
// digit follows and rule 2 left the run's last character unmatched: rule 2 pairs the
// run's characters from the first on when a digit stands before the run, and the byte
// before the run with its first character otherwise, so the last one is left over when
// the run's length is odd after a digit, or even after anything else ("a..5" gives
// "a . .5", "5...6" gives "5 . . .6"). Rule 4 splits a dash after a digit off on both
// sides.

enum class V13aClass : std::uint8_t { Plain, Space, Punctuation, PeriodOrComma, Dash };

// [\{-\~\[-\` -\&\(-\+\:-\@\/]: SPACE included, the apostrophe, comma, hyphen-minus and
// period not.
constexpr bool isV13aPunctuation(char32_t c) {
  return (c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
         (c >= ':' && c <= '@') || c == '/';
}

// Each byte's class; the bytes of a longer character are plain, as digits are (rules 2 to
// 4 look at a digit from the byte after it).
constexpr auto kV13aClasses = [] {
  std::array<V13aClass, 256> classes{};
  for (char32_t c = 0; c < 0x80; ++c) {
    if (isPatternSpace(c)) {
      classes[c] = V13aClass::Space;
    } else if (isV13aPunctuation(c)) {
      classes[c] = V13aClass::Punctuation;
    } else if (c == '.' || c == ',') {
      classes[c] = V13aClass::PeriodOrComma;
    } else if (c == '-') {
      classes[c] = V13aClass::Dash;
    }
  }
  return classes;
}();

V13aClass v13aClass(char c) { return kV13aClasses[static_cast<unsigned char>(c)]; }

bool isAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The high bit of each byte of `word` that is surely plain: a letter, a digit, the
// apostrophe, DEL or a byte of a longer character. The control bytes are left to the
// byte's class, as some of them are white space. Exact: the sums look at the low seven
// bits of each byte, so none carries into the next.
constexpr std::uint64_t surelyPlainBits(std::uint64_t word) {
  using support::kHighBits;
  const std::uint64_t low = word & ~kHighBits;
  const auto within = [low](unsigned lowest, unsigned highest) {
    return support::asciiAtLeastBits(low, lowest) & ~support::asciiAtLeastBits(low, highest + 1);
  };
  const std::uint64_t asciiPlain = within('0', '9') | within('A', 'Z') | within('a', 'z') |
                                   support::byteBits(word, '\'') | support::byteBits(word, 0x7F);
  return (word & kHighBits) | asciiPlain;
}

// Writes the tokenized text at `begin` on: a space goes only between two other bytes,
// never twice (the text's own spaces become splits, so every space written is one).
class V13aWriter {
 public:
  explicit V13aWriter(char* begin) : begin_(begin), end_(begin) {}

  void split() {
    if (end_ != begin_ && end_[-1] != ' ') *end_++ = ' ';
  }
  void put(char c) { *end_++ = c; }

  // The plain bytes from `from` on copied; returns the first byte after them. Eight bytes
  // are tested at a time while the text has them, for a word's end is a branch that no
  // predictor guesses: all eight are written, the plain ones among the first kept. The
  // writing stays within the room, as at most two bytes are written for each read.
  const char* copyPlainBytes(const char* from, const char* textEnd) {
    if constexpr (std::endian::native == std::endian::little) {
      while (textEnd - from >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, 8);
        std::memcpy(end_, from, 8);
        const std::uint64_t notPlain = ~surelyPlainBits(word) & support::kHighBits;
        const auto plainCount = static_cast<std::size_t>(notPlain == 0 ? 8 : std::countr_zero(notPlain) / 8);
        end_ += plainCount;
        from += plainCount;
        if (plainCount < 8) break;
      }
    }
    while (from < textEnd && v13aClass(*from) == V13aClass::Plain) *end_++ = *from++;
    return from;
  }
  // The byte as a token of its own.
  void splitOff(char c) {
    split();
    put(c);
    split();
  }

  // The end of the text written, trimmed of a trailing space and of the wider white space
  // (trimTextWhiteSpace's set) at both ends, which only a non-ASCII byte can begin or end.
  char* trimmedEnd() {
    if (end_ != begin_ && end_[-1] == ' ') --end_;
    if (end_ == begin_ || (isAsciiByte(*begin_) && isAsciiByte(end_[-1]))) return end_;
    const std::string_view kept = support::trimSpace(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
    if (kept.data() != begin_) std::memmove(begin_, kept.data(), kept.size());
    return begin_ + kept.size();
  }

 private:
  char* const begin_;
  char* end_;
};

// The run of periods and commas at `run`, its bytes written with the splits around and
// inside it; returns the end of the run.
const char* writeSeparatorRun(const char* textBegin, const char* run, const char* textEnd, V13aWriter& out) {
  const char* runEnd = run + 1;
  while (runEnd < textEnd && v13aClass(*runEnd) == V13aClass::PeriodOrComma) ++runEnd;
  const bool digitBefore = run > textBegin && isAsciiDigit(run[-1]);
  const bool digitAfter = runEnd < textEnd && isAsciiDigit(*runEnd);
  const bool single = runEnd - run == 1;
  if (!(digitBefore && single && digitAfter)) out.split();
  out.put(*run);
  for (const char* c = run + 1; c < runEnd; ++c) {
    out.split();
    out.put(*c);
  }
  const bool lastLeftOver = digitBefore == ((runEnd - run) % 2 == 1);
  if (!(digitAfter && lastLeftOver)) out.split();
  return runEnd;
}

// The byte at `at`, which is not plain, written with the splits it makes; returns where
// the text goes on.
const char* writeSpecialByte(const char* textBegin, const char* at, const char* textEnd, V13aWriter& out) {
  switch (v13aClass(*at)) {
    case V13aClass::Plain:  // copied in runs before, but written alike
      out.put(*at);
      break;
    case V13aClass::Space:
      out.split();
      break;
    case V13aClass::Punctuation:
      out.splitOff(*at);
      break;
    case V13aClass::Dash:
      if (at > textBegin && isAsciiDigit(at[-1])) {
        out.splitOff(*at);
      } else {
        out.put(*at);
      }
      break;
    case V13aClass::PeriodOrComma:
      return writeSeparatorRun(textBegin, at, textEnd, out);
  }
  return at + 1;
}

}  // namespace

char* scanV13a(std::string_view text, char* out) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  V13aWriter writer(out);
  for (const char* at = begin; at < end;) {
    at = writer.copyPlainBytes(at, end);
    if (at == end) break;
    if (*at == ' ') {  // the most common of the others, taken first
      writer.split();
      ++at;
    } else {
      at = writeSpecialByte(begin, at, end, writer);
    }
  }
  return writer.trimmedEnd();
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
