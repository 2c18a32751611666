#include "text/tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>

#include "support/fatal.hpp"
#include "support/thread_scratch.hpp"
#include "support/utf8.hpp"
#include "text/regex_rewrite.hpp"
#include "text/token_scanners.hpp"

namespace vantu {

namespace {

struct TokenizerName {
  std::string_view name;
  Tokenizer tokenizer;
};

constexpr std::array<TokenizerName, 4> kTokenizerNames{{
    {"minimalistic", Tokenizer::Minimalistic},
    {"13a", Tokenizer::V13a},
    {"v14", Tokenizer::V14International},
    {"character-by-character", Tokenizer::CharacterByCharacter},
}};

// ---- replacements built from the two groups of a two-character match ----

// group 1, a space, group 2, a space: the second character is split off from the first.
void spaceAfterEachGroup(std::span<const std::string_view> groups, std::string& out) {
  out.append(groups[0]);
  out.push_back(' ');
  out.append(groups[1]);
  out.push_back(' ');
}

// a space, group 1, a space, group 2: the first character is split off from the second.
void spaceBeforeEachGroup(std::span<const std::string_view> groups, std::string& out) {
  out.push_back(' ');
  out.append(groups[0]);
  out.push_back(' ');
  out.append(groups[1]);
}

RewriteRule wholeMatchRule(const char* pattern, void (*replace)(std::string_view, std::string&)) {
  return RewriteRule{compilePattern(pattern), WholeMatch{replace}};
}

RewriteRule groupRule(const char* pattern,
                      void (*replace)(std::span<const std::string_view>, std::string&)) {
  return RewriteRule{compilePattern(pattern), CaptureGroups{replace}};
}

// ---- the rules, each compiled on first use ----

const RewriteRule& minimalisticTokenRule() {
  static const RewriteRule rule =
      wholeMatchRule(R"re([\w\d]+\S*[\w\d]+|[\w\d]|[^\w\s]+)re", padWithSpaces);
  return rule;
}

// The ASCII punctuation of 13a, SPACE and LOW LINE included, but not the apostrophe, the
// comma, the hyphen-minus or the period.
const RewriteRule& v13aPunctuationRule() {
  static const RewriteRule rule =
      wholeMatchRule(R"re([\{-\~\[-\` -\&\(-\+\:-\@\/])re", padWithSpaces);
  return rule;
}

const RewriteRule& v13aNonDigitPeriodRule() {
  static const RewriteRule rule = groupRule(R"re(([^0-9])([\.,]))re", spaceAfterEachGroup);
  return rule;
}

const RewriteRule& v13aPeriodNonDigitRule() {
  static const RewriteRule rule = groupRule(R"re(([\.,])([^0-9]))re", spaceBeforeEachGroup);
  return rule;
}

const RewriteRule& v13aDigitDashRule() {
  static const RewriteRule rule = groupRule(R"re(([0-9])(-))re", spaceAfterEachGroup);
  return rule;
}

const RewriteRule& v14NonDigitPunctuationRule() {
  static const RewriteRule rule = groupRule(R"re(([^\d])(\p{P}))re", spaceAfterEachGroup);
  return rule;
}

const RewriteRule& v14PunctuationNonDigitRule() {
  static const RewriteRule rule = groupRule(R"re((\p{P})([^\d]))re", spaceBeforeEachGroup);
  return rule;
}

const RewriteRule& v14SymbolRule() {
  static const RewriteRule rule = wholeMatchRule(R"re(\p{S})re", padWithSpaces);
  return rule;
}

// ---- plain steps ----

struct LiteralReplacement {
  std::string_view needle;
  std::string_view replacement;
};

// Applied in this order: "&amp;lt;" becomes "<", while "&amp;quot;" stays "&quot;".
constexpr std::array<LiteralReplacement, 7> kV13aEntityReplacements{{
    {"<skipped>", ""},
    {"-\n", ""},
    {"\n", " "},
    {"&quot;", "\""},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
}};

// Every occurrence of the needle, leftmost first and without overlap, replaced; the
// inserted text is not searched again.
void replaceAllLiteral(std::string& text, const LiteralReplacement& step) {
  std::size_t found = text.find(step.needle);
  if (found == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t copiedUpTo = 0;
  while (found != std::string::npos) {
    out.append(text, copiedUpTo, found - copiedUpTo);
    out.append(step.replacement);
    copiedUpTo = found + step.needle.size();
    found = text.find(step.needle, copiedUpTo);
  }
  out.append(text, copiedUpTo);
  text = std::move(out);
}

void applyRules(std::string& text, std::initializer_list<const RewriteRule*> rules) {
  for (const RewriteRule* rule : rules) text = rewriteAll(*rule, text);
}

void trimInPlace(std::string& text) {
  const std::string_view kept = trimTextWhiteSpace(text);
  const std::size_t begin = static_cast<std::size_t>(kept.data() - text.data());
  text.erase(begin + kept.size());
  text.erase(0, begin);
}

}  // namespace

std::vector<std::pair<Tokenizer, std::string>> readTokenizerName(std::string_view text) {
  for (const TokenizerName& entry : kTokenizerNames) {
    if (text.starts_with(entry.name)) {
      return {{entry.tokenizer, std::string(text.substr(entry.name.size()))}};
    }
  }
  return {};
}

std::optional<Tokenizer> tokenizerFromOptionValue(std::string_view value) {
  const auto readings = readTokenizerName(value);
  if (readings.size() != 1 || !readings.front().second.empty()) return std::nullopt;
  return readings.front().first;
}

namespace {

// A thread's buffer that lines are tokenized into before they are copied out at their
// size: grown without zero-filling, and let go after a line much longer than usual.
class TokenizedScratch {
 public:
  // Empty, and small again after a long line.
  void clear() {
    constexpr std::size_t kKept = 1 << 20;
    size_ = 0;
    if (capacity_ <= kKept) return;
    data_.reset();
    capacity_ = 0;
  }

  // Room for `count` more bytes after the text so far.
  char* room(std::size_t count) {
    if (count > capacity_ - size_) grow(size_ + count);
    return data_.get() + size_;
  }
  // The text so far now ends at `end`, within the room given last.
  void endAt(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void append(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  std::string_view text() const { return {data_.get(), size_}; }

 private:
  void grow(std::size_t needed) {
    const std::size_t capacity = std::max(needed, 2 * capacity_);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The thread's scratch, emptied: what was tokenized into it before is gone.
TokenizedScratch& freshScratch() {
  TokenizedScratch& scratch = support::threadScratch<TokenizedScratch>();
  scratch.clear();
  return scratch;
}

// Calls scan(valid UTF-8 of the text): the text itself when it is valid, else a copy with
// every bad byte replaced.
template <typename Scan>
auto scanSanitized(std::string_view text, Scan scan) {
  if (support::isAscii(text) || support::isValidUtf8(text)) return scan(text);
  return scan(support::sanitizeUtf8(text));
}

void appendScannedV13a(std::string_view text, TokenizedScratch& out) {
  out.endAt(scanV13a(text, out.room(kV13aRoomPerByte * text.size())));
}

// The 13a tokenizing of the text after what is written so far.
void appendV13a(std::string_view text, TokenizedScratch& out) {
  // The entities and line breaks, one replacement after another, where there are any.
  const auto lacks = [text](char c) { return text.find(c) == std::string_view::npos; };
  if (lacks('<') && lacks('&') && lacks('\n')) {
    scanSanitized(text, [&out](std::string_view valid) { appendScannedV13a(valid, out); });
    return;
  }
  std::string result = support::sanitizeUtf8(text);
  for (const LiteralReplacement& step : kV13aEntityReplacements) replaceAllLiteral(result, step);
  appendScannedV13a(result, out);
}

// The 13a tokenizing of the text, valid until the thread tokenizes again.
std::string_view v13aInScratch(std::string_view text) {
  TokenizedScratch& scratch = freshScratch();
  appendV13a(text, scratch);
  return scratch.text();
}

void appendTokenized(Tokenizer tokenizer, std::string_view text, TokenizedScratch& out) {
  if (tokenizer == Tokenizer::V13a) {
    appendV13a(text, out);
  } else {
    out.append(tokenize(tokenizer, text));
  }
}

// Each TAB-separated field tokenized on its own after what is written so far.
void appendTokenizedFields(Tokenizer tokenizer, std::string_view text, TokenizedScratch& out) {
  std::size_t fieldStart = 0;
  while (true) {
    const std::size_t tab = text.find('\t', fieldStart);
    appendTokenized(tokenizer, text.substr(fieldStart, tab - fieldStart), out);
    if (tab == std::string_view::npos) break;
    out.append("\t");
    fieldStart = tab + 1;
  }
}

}  // namespace

std::string tokenize(std::optional<Tokenizer> tokenizer, std::string_view text) {
  if (!tokenizer) return std::string(text);
  switch (*tokenizer) {
    case Tokenizer::Minimalistic:
      return tokenizeMinimalistic(text);
    case Tokenizer::V13a:
      return tokenizeV13a(text);
    case Tokenizer::V14International:
      return tokenizeV14International(text);
    case Tokenizer::CharacterByCharacter:
      return tokenizeCharacterByCharacter(text);
  }
  support::fatal("unknown tokenizer");
}

void tokenizeInto(std::optional<Tokenizer> tokenizer, std::string_view text, std::string& out) {
  if (!tokenizer) {
    out.assign(text);
  } else if (*tokenizer == Tokenizer::V13a) {
    out.assign(v13aInScratch(text));
  } else {
    out = tokenize(tokenizer, text);
  }
}

std::vector<std::string> tokenizeWords(std::optional<Tokenizer> tokenizer, std::string_view text) {
  const std::string tokenized = tokenize(tokenizer, text);
  const std::vector<std::string_view> words = support::splitWords(tokenized);
  return {words.begin(), words.end()};
}

std::string tokenizeTabSeparated(std::optional<Tokenizer> tokenizer, std::string_view text) {
  std::string out;
  tokenizeTabSeparatedInto(tokenizer, text, out);
  return out;
}

void tokenizeTabSeparatedInto(std::optional<Tokenizer> tokenizer, std::string_view text, std::string& out) {
  if (!tokenizer || text.find('\t') == std::string_view::npos) {
    tokenizeInto(tokenizer, text, out);
    return;
  }
  TokenizedScratch& scratch = freshScratch();
  appendTokenizedFields(*tokenizer, text, scratch);
  out.assign(scratch.text());
}

namespace {

std::string minimalisticByRules(std::string_view text) {
  std::string result = support::sanitizeUtf8(text);
  applyRules(result, {&minimalisticTokenRule(), &collapseMultiSpaceRuns()});
  trimInPlace(result);
  return result;
}

std::string v13aByRules(std::string_view text) {
  std::string result = support::sanitizeUtf8(text);
  for (const LiteralReplacement& step : kV13aEntityReplacements) replaceAllLiteral(result, step);
  result.insert(result.begin(), ' ');
  result.push_back(' ');
  applyRules(result, {&v13aPunctuationRule(), &v13aNonDigitPeriodRule(), &v13aPeriodNonDigitRule(),
                      &v13aDigitDashRule(), &collapseSpaceRuns()});
  trimInPlace(result);
  return result;
}

std::string v14ByRules(std::string_view text) {
  std::string result = support::sanitizeUtf8(text);
  applyRules(result, {&v14NonDigitPunctuationRule(), &v14PunctuationNonDigitRule(), &v14SymbolRule(),
                      &collapseSpaceRuns()});
  trimInPlace(result);
  return result;
}

}  // namespace

std::string tokenizeMinimalistic(std::string_view text) { return scanSanitized(text, scanMinimalistic); }

std::string tokenizeV13a(std::string_view text) { return std::string(v13aInScratch(text)); }

std::string tokenizeV14International(std::string_view text) { return scanSanitized(text, scanV14International); }

std::string tokenizeByRules(Tokenizer tokenizer, std::string_view text) {
  switch (tokenizer) {
    case Tokenizer::Minimalistic:
      return minimalisticByRules(text);
    case Tokenizer::V13a:
      return v13aByRules(text);
    case Tokenizer::V14International:
      return v14ByRules(text);
    case Tokenizer::CharacterByCharacter:
      return tokenizeCharacterByCharacter(text);
  }
  support::fatal("unknown tokenizer");
}

std::string tokenizeCharacterByCharacter(std::string_view text) {
  std::string out;
  out.reserve(2 * text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    if (position > 0) out.push_back(' ');
    const char32_t c = support::decodeUtf8At(text, position);
    if (c == U' ') {
      out.push_back('_');
    } else {
      support::appendUtf8(out, c);
    }
  }
  return out;
}

std::string_view trimTextWhiteSpace(std::string_view text) { return support::trimSpace(text); }

}  // namespace vantu
