#include "text/token_scanners.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>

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
bool isPatternSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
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
bool isV13aPunctuation(char32_t c) {
  return (c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
         (c >= ':' && c <= '@') || c == '/';
}
bool isNotDigit(char32_t c) { return !isAsciiDigit(c); }
bool isPeriodOrComma(char32_t c) { return c == '.' || c == ','; }
bool isDash(char32_t c) { return c == '-'; }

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

std::string scanV13a(std::string_view text) {
  std::string out;
  out.reserve(2 * text.size() + 2);
  using Collapse = CollapseSpaceRuns<ByteSink>;
  using DigitDash = PairRule<isAsciiDigit, isDash, SpaceAfterEach, Collapse>;
  using PeriodNonDigit = PairRule<isPeriodOrComma, isNotDigit, SpaceBeforeEach, DigitDash>;
  using NonDigitPeriod = PairRule<isNotDigit, isPeriodOrComma, SpaceAfterEach, PeriodNonDigit>;
  PadCharacters<isV13aPunctuation, NonDigitPeriod> chain{NonDigitPeriod{PeriodNonDigit{DigitDash{Collapse{ByteSink{out}}}}}};
  chain.push(' ');
  for (const char c : text) chain.push(static_cast<unsigned char>(c));
  chain.push(' ');
  chain.finish();
  trimEnds(out);
  return out;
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
