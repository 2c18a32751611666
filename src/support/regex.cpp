#include "support/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <new>
#include <vector>

#include "support/thread_scratch.hpp"

namespace vantu::support {

namespace {

std::string pcre2ErrorMessage(int errorCode) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int length = pcre2_get_error_message(errorCode, buffer.data(), buffer.size());
  if (length < 0) return "PCRE2 error " + std::to_string(errorCode);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

// PCRE2 wants a non-null subject pointer even for an empty subject.
const char kEmptySubject[1] = {'\0'};

// PCRE2 10.42's JIT, with PCRE2_MATCH_INVALID_UTF, lets a bare \S, \D or \W outside a
// character class stop at the first non-ASCII character. The same class written inside
// brackets ([\S]) is matched correctly, so such escapes are bracketed before JIT
// compilation. Quoted \Q...\E runs and character classes are copied unchanged.
std::string bracketNegatedShorthands(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  bool inClass = false;
  std::size_t classStart = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next == 'Q') {
        const std::size_t end = pattern.find("\\E", i + 2);
        const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
        out.append(pattern.substr(i, stop - i));
        i = stop - 1;
        continue;
      }
      if (!inClass && (next == 'S' || next == 'D' || next == 'W')) {
        out += '[';
        out += c;
        out += next;
        out += ']';
      } else {
        out += c;
        out += next;
      }
      ++i;
      continue;
    }
    out += c;
    if (!inClass && c == '[') {
      inClass = true;
      classStart = out.size();
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
        out += '^';
        ++i;
        classStart = out.size();
      }
      // A ']' right after the opening bracket is a literal member of the class.
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
        out += ']';
        ++i;
      }
    } else if (inClass && c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      const std::size_t end = pattern.find(":]", i + 2);
      if (end != std::string_view::npos) {
        out.append(pattern.substr(i + 1, end + 2 - (i + 1)));
        i = end + 1;
      }
    } else if (inClass && c == ']' && out.size() > classStart) {
      inClass = false;
    }
  }
  return out;
}

bool hasNegatedShorthand(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      const char next = pattern[i + 1];
      if (next == 'S' || next == 'D' || next == 'W') return true;
      ++i;
    }
  }
  return false;
}

}  // namespace

RegexCompileError::RegexCompileError(std::string message, std::size_t offset)
    : std::runtime_error(std::move(message)), offset_(offset) {}

RegexLimitExceeded::RegexLimitExceeded(const std::string& pattern)
    : std::runtime_error("regular expression `" + pattern + "` exceeded the match limit") {}

RegexLimitExceeded::RegexLimitExceeded(Message message) : std::runtime_error(message.text) {}

RegexLimitExceeded RegexLimitExceeded::resultTooLong(const std::string& pattern, std::string_view limitText) {
  return RegexLimitExceeded(
      Message{"regular expression `" + pattern + "` makes a text longer than " + std::string(limitText)});
}

RegexLimitExceeded RegexLimitExceeded::matcherFailure(const std::string& pattern, std::string_view message) {
  return RegexLimitExceeded(
      Message{"regular expression `" + pattern + "` could not be matched: " + std::string(message)});
}

bool RegexBudget::draw(std::uint64_t steps) {
  if (steps > remaining_) return false;
  remaining_ -= steps;
  return true;
}

std::string_view RegexMatch::group(std::string_view subject, std::size_t i) const {
  if (i >= groups.size() || !groups[i]) return {};
  const auto [begin, end] = *groups[i];
  return subject.substr(begin, end - begin);
}

struct Regex::Impl {
  std::string pattern;
  Mode mode;
  pcre2_code* code = nullptr;
  std::size_t captureCount = 0;
  // Tells the pattern's match data apart from those of every other pattern, even one
  // compiled at the same address after this one is gone.
  std::uint64_t id = 0;
  std::size_t maxLookbehind = 0;
  bool anchored = false;  // by the pattern itself: a search tries one start position

  Impl(std::string pattern, Mode mode) : pattern(std::move(pattern)), mode(mode) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { pcre2_code_free(code); }
};


Regex::Regex(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

namespace {

std::atomic<std::uint64_t> lastPatternId{0};

// The match data of the patterns searched on this thread, so that searches on several
// threads never share one and a search allocates none in the usual case. The most
// recently used come last; beyond kKept, the least recently used is freed.
class ThreadMatchData {
 public:
  ThreadMatchData() = default;
  ThreadMatchData(const ThreadMatchData&) = delete;
  ThreadMatchData& operator=(const ThreadMatchData&) = delete;
  ~ThreadMatchData() {
    for (const Entry& entry : entries_) pcre2_match_data_free(entry.data);
  }

  pcre2_match_data* of(std::uint64_t id, const pcre2_code* code) {
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].id == id) {
        if (i + 1 != entries_.size()) std::swap(entries_[i], entries_.back());
        return entries_.back().data;
      }
    }
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (data == nullptr) throw std::bad_alloc();
    if (entries_.size() == kKept) {
      pcre2_match_data_free(entries_.front().data);
      entries_.erase(entries_.begin());
    }
    entries_.push_back(Entry{id, data});
    return data;
  }

 private:
  static constexpr std::size_t kKept = 64;
  struct Entry {
    std::uint64_t id;
    pcre2_match_data* data;
  };
  std::vector<Entry> entries_;
};

// The step limits of a search: the first try's at every start position, how a search that
// reaches it grows it for the next run, and the most any start position may have.
constexpr std::uint32_t kFirstStepsPerStart = 1'000;
constexpr std::uint32_t kLimitGrowth = 4;
constexpr std::uint32_t kMostStepsPerStart = 10'000'000;

// The JIT stack a search starts with is PCRE2's own, on the machine stack. One that needs
// more is given a stack of kJitStackBytesPerByte for each byte of its subject, at least
// kFirstJitStack, four times larger while that is not enough, up to kLargestJitStack.
// A stack is reserved address space whose pages are taken as they are used; one larger
// than kKeptJitStack is given back after its run.
constexpr std::size_t kJitStackBytesPerByte = 64;
constexpr std::size_t kFirstJitStack = std::size_t{1} << 20;
constexpr std::size_t kLargestJitStack = std::size_t{512} << 20;
constexpr std::size_t kKeptJitStack = std::size_t{16} << 20;

// The match context of the searches on this thread: the step limit of each run and the
// JIT stack.
class ThreadMatchContext {
 public:
  ThreadMatchContext() : context_(pcre2_match_context_create(nullptr)) {
    if (context_ == nullptr) throw std::bad_alloc();
  }
  ThreadMatchContext(const ThreadMatchContext&) = delete;
  ThreadMatchContext& operator=(const ThreadMatchContext&) = delete;
  ~ThreadMatchContext() {
    pcre2_match_context_free(context_);
    pcre2_jit_stack_free(stack_);
  }

  // One run of pcre2_match with at most `limit` steps at each start position, again on a
  // larger JIT stack while the stack is what it lacks. Throws RegexLimitExceeded naming
  // `pattern` when the largest stack is not enough. A stack larger than kKeptJitStack is
  // given back afterwards.
  int match(const pcre2_code* code, std::string_view subject, std::size_t start, std::uint32_t options,
            pcre2_match_data* matchData, std::uint32_t limit, const std::string& pattern) {
    if (limit != limit_) {
      pcre2_set_match_limit(context_, limit);
      limit_ = limit;
    }
    while (true) {
      const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                                 options, matchData, context_);
      if (rc != PCRE2_ERROR_JIT_STACKLIMIT) {
        if (stackSize_ > kKeptJitStack) releaseStack();
        return rc;
      }
      growStack(subject.size(), pattern);
    }
  }

 private:
  [[gnu::cold]] void releaseStack() {
    pcre2_jit_stack_assign(context_, nullptr, nullptr);
    pcre2_jit_stack_free(stack_);
    stack_ = nullptr;
    stackSize_ = 0;
  }

  [[gnu::cold]] void growStack(std::size_t subjectSize, const std::string& pattern) {
    if (stackSize_ == kLargestJitStack) {
      releaseStack();
      throw RegexLimitExceeded(pattern);
    }
    const std::size_t forSubject = std::bit_ceil(std::max(subjectSize, std::size_t{1}) * kJitStackBytesPerByte);
    useStack(std::clamp(std::max(stackSize_ * 4, forSubject), kFirstJitStack, kLargestJitStack));
  }

  void useStack(std::size_t size) {
    pcre2_jit_stack* const stack = pcre2_jit_stack_create(32 * 1024, size, nullptr);
    if (stack == nullptr) throw std::bad_alloc();
    pcre2_jit_stack_assign(context_, nullptr, stack);
    pcre2_jit_stack_free(stack_);
    stack_ = stack;
    stackSize_ = size;
  }

  pcre2_match_context* context_;
  std::uint32_t limit_ = 0;  // the step limit set in the context
  pcre2_jit_stack* stack_ = nullptr;
  std::size_t stackSize_ = 0;  // 0: PCRE2's own
};

// What the searches on one thread use.
struct ThreadSearchState {
  ThreadMatchData matchData;
  ThreadMatchContext context;
};

ThreadSearchState& searchStateOfThisThread() {
  return threadScratch<ThreadSearchState>();
}

// The runs of a search after a first one that reached its step limit, each with four
// times the last limit and paid for from the budget by its limit times the `starts` it
// may try, until one ends otherwise, the budget cannot pay for the next one, or a run
// with the most steps per start position has reached them too.
template <typename Run>
int runWithHigherLimits(const Run& run, std::uint64_t starts, RegexBudget& budget) {
  int rc = PCRE2_ERROR_MATCHLIMIT;
  for (std::uint32_t limit = kFirstStepsPerStart; rc == PCRE2_ERROR_MATCHLIMIT && limit < kMostStepsPerStart;) {
    limit = std::min(limit * kLimitGrowth, kMostStepsPerStart);
    if (!budget.draw(std::uint64_t{limit} * starts)) break;
    rc = run(limit);
  }
  return rc;
}

// Throws for a result of pcre2_match that is neither a match nor "no match".
void throwIfFailed(int rc, const std::string& pattern) {
  if (rc >= 0) return;
  if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
    throw RegexLimitExceeded(pattern);
  }
  throw RegexLimitExceeded::matcherFailure(pattern, pcre2ErrorMessage(rc));
}

}  // namespace

namespace {

// A compile context that fixes the newline convention, or none for the built-in one.
struct CompileContext {
  explicit CompileContext(Regex::Newline newline) {
    switch (newline) {
      case Regex::Newline::AsBuilt:
        return;
      case Regex::Newline::Lf:
        context = pcre2_compile_context_create(nullptr);
        if (context == nullptr) throw std::bad_alloc();
        pcre2_set_newline(context, PCRE2_NEWLINE_LF);
        return;
    }
  }
  ~CompileContext() { pcre2_compile_context_free(context); }
  CompileContext(const CompileContext&) = delete;
  CompileContext& operator=(const CompileContext&) = delete;

  pcre2_compile_context* context = nullptr;
};

}  // namespace

Regex Regex::compile(std::string_view pattern, Mode mode, bool jit, Newline newline) {
  const CompileContext compileContext(newline);
  auto impl = std::make_shared<Impl>(std::string(pattern), mode);
  std::uint32_t options = 0;
  switch (mode) {
    case Mode::Bytes:
      break;
    case Mode::Utf:
      // Invalid UTF-8 in a subject is then never matched by a character, instead of
      // making the whole search fail.
      options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
      break;
  }
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(impl->pattern.data()),
                             impl->pattern.size(), options, &errorCode, &errorOffset,
                             compileContext.context);
  if (impl->code == nullptr) throw RegexCompileError(pcre2ErrorMessage(errorCode), errorOffset);
  if (jit && mode == Mode::Utf && hasNegatedShorthand(impl->pattern)) {
    // The original compiled, so errors were reported against the user's own text; the
    // bracketed form means the same and avoids the JIT fault described above.
    const std::string bracketed = bracketNegatedShorthands(impl->pattern);
    pcre2_code* replacement =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bracketed.data()), bracketed.size(), options,
                      &errorCode, &errorOffset, compileContext.context);
    if (replacement != nullptr) {
      pcre2_code_free(impl->code);
      impl->code = replacement;
    } else {
      jit = false;
    }
  }
  // Without JIT support the interpreter runs the pattern: nothing to report.
  if (jit) pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE);
  std::uint32_t captures = 0;
  pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &captures);
  impl->captureCount = captures;
  impl->id = ++lastPatternId;
  std::uint32_t lookbehind = 0;
  pcre2_pattern_info(impl->code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind);
  impl->maxLookbehind = lookbehind;
  std::uint32_t allOptions = 0;
  pcre2_pattern_info(impl->code, PCRE2_INFO_ALLOPTIONS, &allOptions);
  impl->anchored = (allOptions & PCRE2_ANCHORED) != 0;
  return Regex(std::move(impl));
}

std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t startOffset,
                                        std::uint32_t options) const {
  RegexMatch match;
  if (!searchInto(subject, startOffset, options, match)) return std::nullopt;
  return match;
}

bool Regex::searchInto(std::string_view subject, std::size_t startOffset, std::uint32_t options,
                       RegexMatch& match) const {
  RegexBudget budget;
  return searchInto(subject, startOffset, options, match, budget);
}

bool Regex::searchInto(std::string_view subject, std::size_t startOffset, std::uint32_t options,
                       RegexMatch& match, RegexBudget& budget) const {
  // A start past the end finds nothing (PCRE2 would report a bad offset).
  if (startOffset > subject.size()) return false;
  const char* data = subject.data() != nullptr ? subject.data() : kEmptySubject;
  ThreadSearchState& state = searchStateOfThisThread();
  pcre2_match_data* const matchData = state.matchData.of(impl_->id, impl_->code);
  ThreadMatchContext& context = state.context;
  const auto run = [&](std::uint32_t limit) {
    return context.match(impl_->code, std::string_view(data, subject.size()), startOffset, options, matchData,
                         limit, impl_->pattern);
  };
  int rc = run(kFirstStepsPerStart);
  if (rc == PCRE2_ERROR_MATCHLIMIT) {
    const bool oneStart = impl_->anchored || (options & PCRE2_ANCHORED) != 0;
    rc = runWithHigherLimits(run, oneStart ? 1 : subject.size() - startOffset + 1, budget);
  }
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  throwIfFailed(rc, impl_->pattern);
  // rc is one more than the highest group that was set; the match data is sized for
  // every group of the pattern, so rc is never 0.
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData);
  match.groups.assign(impl_->captureCount + 1, std::nullopt);
  for (std::size_t i = 0; i < static_cast<std::size_t>(rc) && i < match.groups.size(); ++i) {
    const PCRE2_SIZE begin = ovector[2 * i];
    const PCRE2_SIZE end = ovector[2 * i + 1];
    if (begin == PCRE2_UNSET) continue;
    match.groups[i] = std::make_pair(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
  }
  return true;
}

const std::string& Regex::pattern() const { return impl_->pattern; }
Regex::Mode Regex::mode() const { return impl_->mode; }
std::size_t Regex::captureCount() const { return impl_->captureCount; }
std::size_t Regex::maxLookbehind() const { return impl_->maxLookbehind; }

}  // namespace vantu::support
