#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantu::support {

// A pattern PCRE2 refused to compile: PCRE2's own message and the offset in the pattern.
class RegexCompileError : public std::runtime_error {
 public:
  RegexCompileError(std::string message, std::size_t offset);
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// A search that the matcher gave up on: it needed more steps than its limits allow, at
// one start position or over the searches of a text (RegexBudget), or more stack than a
// thread may have: "regular expression `PATTERN` exceeded the match limit". Never the same
// as "no match", since whether a limit is reached depends on the length of the subject.
class RegexLimitExceeded : public std::runtime_error {
 public:
  explicit RegexLimitExceeded(const std::string& pattern);

  // A substitution whose result would pass `limitText` (chained substitutions of an
  // empty pattern multiply a line's length): "regular expression `PATTERN` makes a
  // text longer than LIMIT".
  static RegexLimitExceeded resultTooLong(const std::string& pattern, std::string_view limitText);
  // Any other error PCRE2 reported while searching (such as a recursion that loops):
  // "regular expression `PATTERN` could not be matched: PCRE2's message".
  static RegexLimitExceeded matcherFailure(const std::string& pattern, std::string_view message);

 private:
  struct Message {
    std::string text;
  };
  explicit RegexLimitExceeded(Message message);
};

// The matcher's steps that the searches of one text (a line, or the words of a line) may
// still take beyond their first tries. Each search first tries every start position with
// a small step limit, which ordinary patterns never reach and which bounds its work by
// the length of the text; a search that reaches it is run again with higher limits, each
// run drawing its limit times the start positions it may try from the budget. A search
// whose next run the budget cannot pay for exceeds the match limit.
class RegexBudget {
 public:
  // A few seconds of the matcher's work.
  static constexpr std::uint64_t kStepsPerText = 1'000'000'000;

  explicit RegexBudget(std::uint64_t steps = kStepsPerText) : remaining_(steps) {}

  // Takes `steps` from the budget; false, taking nothing, when fewer are left.
  bool draw(std::uint64_t steps);

 private:
  std::uint64_t remaining_;
};

// One successful search: byte ranges [begin, end) of the whole match (group 0) and of
// every capture group; an unset group has no range.
struct RegexMatch {
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
  std::size_t begin() const { return groups[0]->first; }
  std::size_t end() const { return groups[0]->second; }
  // The bytes of group i of `subject`, empty when the group is unset or absent.
  std::string_view group(std::string_view subject, std::size_t i) const;
};

// A compiled PCRE2 pattern. Copies share the compiled code. Searches may run on several
// threads at once: each thread searches with match data of its own.
class Regex {
 public:
  enum class Mode {
    Bytes,  // no options: the pattern and the subject are bytes
    Utf,    // PCRE2_UTF without UCP: ASCII \s \w \d, \p{..} for Unicode properties;
            // invalid UTF-8 in a subject is matched by nothing (PCRE2_MATCH_INVALID_UTF)
  };

  // Which character sequence ends a line for ^, $, "." and \N in the pattern.
  enum class Newline {
    AsBuilt,  // the convention PCRE2 was built with
    Lf,       // LINE FEED alone, however PCRE2 was built
  };

  // Throws RegexCompileError. `jit` asks for JIT compilation (for patterns run per line).
  static Regex compile(std::string_view pattern, Mode mode, bool jit = false,
                       Newline newline = Newline::AsBuilt);

  // Searches `subject` from byte `startOffset` (the whole subject stays visible to
  // lookbehinds and anchors). `options` are PCRE2 match options such as
  // PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED. A start past the end finds nothing.
  // Throws RegexLimitExceeded when the search cannot be completed (never "no match"), and
  // std::bad_alloc when the matcher runs out of memory. Without a budget the search has
  // one of its own.
  std::optional<RegexMatch> search(std::string_view subject, std::size_t startOffset = 0,
                                   std::uint32_t options = 0) const;
  // The same search, filling `match` (whose storage is reused) and telling whether it found
  // one; for loops that must not allocate per match.
  bool searchInto(std::string_view subject, std::size_t startOffset, std::uint32_t options,
                  RegexMatch& match) const;
  bool searchInto(std::string_view subject, std::size_t startOffset, std::uint32_t options,
                  RegexMatch& match, RegexBudget& budget) const;

  const std::string& pattern() const;
  Mode mode() const;
  std::size_t captureCount() const;
  // The most characters a search looks back before the position where a match starts:
  // the longest lookbehind, at least 1 for "\b" or "\B" (PCRE2_INFO_MAXLOOKBEHIND).
  std::size_t maxLookbehind() const;

 private:
  struct Impl;
  explicit Regex(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace vantu::support
