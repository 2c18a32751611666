/*
 * Turns scheme text into records and prints, names and selects those records.
 * readsEvaluationScheme cuts the text at its first colon; readOperations decodes the codes right
 * away, so a bad pattern fails during reading. The metric part is kept as text until metric()
 * needs it, and a "P" argument until its priority is asked for, so these raise NoParse only on
 * use. Copies of a scheme share one State, whose mutex guards that late metric reading.
 * schemesOfRun then picks the list of schemes and lets selectSchemes match it by
 * evaluationSchemeName.
 */
#include "vantu/metrics/evaluation_scheme.hpp"

#include <mutex>

#include "support/option_parser.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

NoParse::NoParse() : std::runtime_error(std::string(kNoParse)) {}

InvalidRegex::InvalidRegex(const std::string& pattern, const support::RegexCompileError& error)
    : std::runtime_error("Invalid regular expression `" + pattern + "': " + error.what() + " at offset " +
                         std::to_string(error.offset())) {}

MetricNotFound::MetricNotFound(const std::string& name)
    : std::runtime_error("Cannot find metric named '" + name + "'") {}

CompiledRegex CompiledRegex::compile(std::string_view pattern) {
  try {
    return CompiledRegex(support::Regex::compile(pattern, support::Regex::Mode::Bytes, /*jit=*/true));
  } catch (const support::RegexCompileError& error) {
    // Translated here because the library's error does not reach callers as such; InvalidRegex
    // adds the pattern to its message and offset.
    throw InvalidRegex(std::string(pattern), error);
  }
}

// ---------------------------------------------------------------------------
// The whole number of a "P" argument.

namespace {

// A cursor over the code points of a text, for the small readers below.
class CodePointCursor {
 public:
  explicit CodePointCursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return position_ >= text_.size(); }
  std::size_t position() const { return position_; }
  // Yields '\0' past the end. That is neither a digit nor a marker, so readNumeral can look two
  // bytes ahead without checking the length first.
  char peekByte(std::size_t ahead = 0) const {
    return position_ + ahead < text_.size() ? text_[position_ + ahead] : '\0';
  }
  // Does not check the end: callers step only over bytes they have already peeked at.
  void advanceBytes(std::size_t n) { position_ += n; }
  bool consume(char c) {
    if (atEnd() || peekByte() != c) return false;
    ++position_;
    return true;
  }
  void skipWhiteSpace() {
    // The new position comes from the length that remains: for two spaces and "7", size 3 minus 1
    // left gives position 2.
    if (!atEnd()) position_ = text_.size() - support::trimLeadingSpace(text_.substr(position_)).size();
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Gives 99 for a non-digit, which is above every base in use (8, 10, 16), so one comparison with
// the base ends a number at foreign letters and at digits too large for it.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Digits of the given base, at least one; the value wraps modulo 2^64.
std::optional<std::uint64_t> readDigits(CodePointCursor& cursor, unsigned base) {
  std::uint64_t value = 0;
  bool any = false;
  while (!cursor.atEnd() && digitValue(cursor.peekByte()) < static_cast<int>(base)) {
    // For "1F" in base 16 the value goes 0, 1, then 1 * 16 + 15 = 31. The arithmetic is unsigned,
    // so a long number wraps instead of being undefined.
    value = value * base + static_cast<std::uint64_t>(digitValue(cursor.peekByte()));
    cursor.advanceBytes(1);
    any = true;
  }
  // Keeps "no digits at all" apart from a number that is zero.
  if (!any) return std::nullopt;
  return value;
}

// A prefix counts only when a digit of its base follows. "0x" alone is therefore read as decimal 0
// with "x" left over, which endsNumeral then refuses. A plain leading zero does not mean octal:
// "012" is 12.
std::optional<std::uint64_t> readNumeral(CodePointCursor& cursor) {
  if (cursor.peekByte() == '0') {
    const char marker = cursor.peekByte(1);
    const char firstDigit = cursor.peekByte(2);
    if ((marker == 'x' || marker == 'X') && digitValue(firstDigit) < 16) {
      cursor.advanceBytes(2);
      return readDigits(cursor, 16);
    }
    if ((marker == 'o' || marker == 'O') && digitValue(firstDigit) < 8) {
      cursor.advanceBytes(2);
      return readDigits(cursor, 8);
    }
  }
  return readDigits(cursor, 10);
}

// Only white space, ")" or the end may follow a numeral ("12x", "1.5" and "1e3" are
// no whole numbers).
bool endsNumeral(const CodePointCursor& cursor) {
  if (cursor.atEnd() || cursor.peekByte() == ')') return true;
  // Works on a copy so that the caller's cursor stays put; white space follows exactly when the
  // copy moved. "12 x" passes this test and is refused later, by the end check in
  // readPriorityArgument.
  CodePointCursor probe = cursor;
  probe.skipWhiteSpace();
  return probe.position() != cursor.position();
}

std::optional<std::uint64_t> readSignedNumber(CodePointCursor& cursor);

// A number, or "(" number ")" with white space allowed inside.
std::optional<std::uint64_t> readParenthesised(CodePointCursor& cursor) {
  cursor.skipWhiteSpace();
  if (cursor.consume('(')) {
    // Each call consumes one "(" and must find its own ")", so "((7))" gives 7 and "((7)" gives
    // nullopt. A sign belongs inside the parentheses: "(-7)" is read, but "-(7)" fails because
    // readNumeral finds no digit at "(".
    std::optional<std::uint64_t> inner = readParenthesised(cursor);
    cursor.skipWhiteSpace();
    if (!inner || !cursor.consume(')')) return std::nullopt;
    return inner;
  }
  return readSignedNumber(cursor);
}

std::optional<std::uint64_t> readSignedNumber(CodePointCursor& cursor) {
  const bool negative = cursor.consume('-');
  if (negative) cursor.skipWhiteSpace();
  std::optional<std::uint64_t> magnitude = readNumeral(cursor);
  if (!magnitude || !endsNumeral(cursor)) return std::nullopt;
  // Negation stays unsigned: "-5" becomes 2^64 - 5, which the cast in readPriorityArgument turns
  // into -5. The smallest 64-bit value can be written this way too, without signed overflow.
  return negative ? std::uint64_t{0} - *magnitude : *magnitude;
}

}  // namespace

std::int64_t readPriorityArgument(std::string_view argument) {
  CodePointCursor cursor(argument);
  const std::optional<std::uint64_t> value = readParenthesised(cursor);
  cursor.skipWhiteSpace();
  // The end check catches what endsNumeral lets through, such as the unmatched ")" in "5)" or a
  // second word after white space.
  if (!value || !cursor.atEnd()) throw NoParse();
  return static_cast<std::int64_t>(*value);
}

// Parses the text anew on each call, so an unreadable argument throws NoParse every time.
std::int64_t SetPriority::priority() const { return readPriorityArgument(argument); }

// ---------------------------------------------------------------------------
// Reading and printing operation codes.

namespace {

// `text` is an own copy that can be moved into an operation, while `after` is a view into the
// scheme text and must not outlive it.
struct Argument {
  std::string text;
  std::string_view after;  // the text after the closing ">"
};

// The argument after a code letter: the first character opens it, whatever it is, and
// it runs to the first ">". nullopt when no ">" closes it; `unread` is then the text
// after the opener.
std::optional<Argument> takeArgument(std::string_view text, std::string& unread) {
  std::size_t afterOpener = 0;
  // The opener may be a character of several bytes; decoding it moves the offset past the whole
  // character, not just its first byte.
  if (!text.empty()) support::decodeUtf8At(text, afterOpener);
  const std::string_view body = text.substr(afterOpener);
  const std::size_t close = body.find('>');
  if (close == std::string_view::npos) {
    unread = std::string(body);
    return std::nullopt;
  }
  // From "<ab>l" this makes the text "ab" and leaves "l" as the next code.
  return Argument{std::string(body.substr(0, close)), body.substr(close + 1)};
}

std::optional<PreprocessingOperation> operationWithoutArgument(char code) {
  switch (code) {
    case 'l': return LowerCasing{};
    case 'u': return UpperCasing{};
    case 'c': return CaseFolding{};
    case 'S': return Sorting{};
    default: return std::nullopt;
  }
}

std::optional<PreprocessingOperation> operationWithOneArgument(char code, std::string argument) {
  switch (code) {
    case 'm': return RegexpMatch{CompiledRegex::compile(argument)};
    case 't': return RegexpTokenMatch{CompiledRegex::compile(argument)};
    case 'N': return SetName{std::move(argument)};
    case 'P': return SetPriority{std::move(argument)};
    case 'f': return FeatureFilter{std::move(argument)};
    default: return std::nullopt;
  }
}

// Must name the same letters as operationWithOneArgument, because readOperations dereferences that
// function's result without a test once this one returns true.
bool takesOneArgument(char code) {
  return code == 'm' || code == 't' || code == 'N' || code == 'P' || code == 'f';
}

}  // namespace

OperationsReading readOperations(std::string_view codes) {
  OperationsReading reading;
  // Starts at a code letter on each round. Every branch either shortens it by at least that letter
  // or returns, so the loop ends.
  std::string_view rest = codes;
  while (!rest.empty()) {
    const char code = rest.front();
    const std::string_view afterCode = rest.substr(1);
    if (auto simple = operationWithoutArgument(code)) {
      reading.operations.push_back(std::move(*simple));
      rest = afterCode;
    } else if (takesOneArgument(code)) {
      std::optional<Argument> argument = takeArgument(afterCode, reading.unread);
      // Operations read before the unclosed argument are kept; takeArgument has already filled
      // `unread`.
      if (!argument) return reading;
      reading.operations.push_back(*operationWithOneArgument(code, std::move(argument->text)));
      // Still valid after the argument's text was moved out, since it views `codes` and not that
      // string.
      rest = argument->after;
    } else if (code == 's') {
      std::optional<Argument> pattern = takeArgument(afterCode, reading.unread);
      if (!pattern) return reading;
      // The second argument starts directly behind the first ">", with an opener of its own:
      // "s<a><b>" replaces by "b".
      std::optional<Argument> replacement = takeArgument(pattern->after, reading.unread);
      if (!replacement) return reading;
      reading.operations.push_back(
          RegexpSubstition{CompiledRegex::compile(pattern->text), std::move(replacement->text)});
      rest = replacement->after;
    } else {
      // The unknown letter itself is included, so "lx" yields one LowerCasing and "x" unread.
      // White space after the codes also ends up here, and the callers decide whether to accept
      // it.
      reading.unread = std::string(rest);
      return reading;
    }
  }
  return reading;
}

namespace {

std::string enclosed(std::string_view text) { return "<" + std::string(text) + ">"; }

}  // namespace

// std::visit needs an overload for each alternative of the variant, so adding an operation without
// a printed form does not compile.
std::string showOperation(const PreprocessingOperation& operation) {
  struct Show {
    std::string operator()(const RegexpMatch& op) const {
      return "m" + enclosed(support::sanitizeUtf8(op.expression.pattern()));
    }
    std::string operator()(const RegexpTokenMatch& op) const {
      return "t" + enclosed(support::sanitizeUtf8(op.expression.pattern()));
    }
    std::string operator()(const LowerCasing&) const { return "l"; }
    std::string operator()(const UpperCasing&) const { return "u"; }
    std::string operator()(const CaseFolding&) const { return "c"; }
    std::string operator()(const Sorting&) const { return "S"; }
    std::string operator()(const SetName& op) const { return "N" + enclosed(op.name); }
    // Prints the converted number and not the stored text: "P<0x10>" comes out as "P<16>". An
    // unreadable argument throws NoParse from here, and so from whatever prints the scheme.
    std::string operator()(const SetPriority& op) const { return "P" + enclosed(std::to_string(op.priority())); }
    std::string operator()(const RegexpSubstition& op) const {
      return "s" + enclosed(support::sanitizeUtf8(op.expression.pattern())) + enclosed(op.replacement);
    }
    std::string operator()(const FeatureFilter& op) const { return "f" + enclosed(op.feature); }
  };
  return std::visit(Show{}, operation);
}

std::string showOperations(const std::vector<PreprocessingOperation>& operations) {
  std::string out;
  for (const PreprocessingOperation& operation : operations) out += showOperation(operation);
  return out;
}

std::optional<CompiledRegex> firstRegexpMatch(const std::vector<PreprocessingOperation>& operations) {
  for (const PreprocessingOperation& operation : operations) {
    if (const auto* match = std::get_if<RegexpMatch>(&operation)) return match->expression;
  }
  return std::nullopt;
}

std::optional<std::int64_t> priorityFromOperations(const std::vector<PreprocessingOperation>& operations) {
  for (const PreprocessingOperation& operation : operations) {
    // Returns at the first SetPriority, so later ones are never converted and cannot throw.
    if (const auto* priority = std::get_if<SetPriority>(&operation)) return priority->priority();
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The scheme record.

struct EvaluationScheme::State {
  std::vector<PreprocessingOperation> operations;
  // When set, both accessors throw before they look at any other field.
  bool unreadTextLeft = false;
  std::string metricPart;  // read at the first access when `metric` is empty
  // Guards `metric` only. The other fields are written before the state is first shared and stay
  // unchanged afterwards, so they are read without the lock.
  std::mutex resolving;
  // Never reset once filled, which keeps references handed out by metric() valid while any copy of
  // the scheme lives.
  std::optional<Metric> metric;
};

namespace {

bool isBlankText(std::string_view text) { return support::trimLeadingSpace(text).empty(); }

// The metric of a whole metric part: one metric, then nothing but white space.
Metric readWholeMetric(std::string_view metricPart) {
  std::optional<std::pair<Metric, std::string>> reading = readsMetric(metricPart);
  if (!reading || !isBlankText(reading->second)) throw NoParse();
  return std::move(reading->first);
}

}  // namespace

EvaluationScheme::EvaluationScheme(std::shared_ptr<State> state) : state_(std::move(state)) {}

EvaluationScheme::EvaluationScheme(Metric metric, std::vector<PreprocessingOperation> operations)
    : state_(std::make_shared<State>()) {
  state_->operations = std::move(operations);
  // With the metric present from the start, metric() never reads the empty metricPart.
  state_->metric = std::move(metric);
}

EvaluationScheme EvaluationScheme::deferred(std::string metricPart, std::vector<PreprocessingOperation> operations,
                                            bool unreadTextLeft) {
  auto state = std::make_shared<State>();
  state->operations = std::move(operations);
  state->unreadTextLeft = unreadTextLeft;
  state->metricPart = std::move(metricPart);
  return EvaluationScheme(std::move(state));
}

const Metric& EvaluationScheme::metric() const {
  if (state_->unreadTextLeft) throw NoParse();
  // A failed reading stores nothing, so every later access fails the same way.
  const std::lock_guard<std::mutex> lock(state_->resolving);
  // Concurrent first accesses wait on the lock, so one of them reads the text and the rest find
  // the stored result.
  if (!state_->metric) state_->metric = readWholeMetric(state_->metricPart);
  return *state_->metric;
}

const std::vector<PreprocessingOperation>& EvaluationScheme::operations() const {
  if (state_->unreadTextLeft) throw NoParse();
  return state_->operations;
}

SchemeReading readsEvaluationScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {EvaluationScheme::deferred(std::string(text), {}), ""};
  // Everything after the first colon belongs to the codes, later colons included, as they may
  // occur inside arguments.
  OperationsReading codes = readOperations(text.substr(colon + 1));
  return {EvaluationScheme::deferred(std::string(text.substr(0, colon)), std::move(codes.operations)),
          std::move(codes.unread)};
}

std::string showSchemeParts(const Metric& metric, const std::vector<PreprocessingOperation>& operations) {
  std::string text = showMetric(metric);
  // The colon appears only with operations, so a scheme read from "M:" prints without it.
  if (!operations.empty()) text += ":" + showOperations(operations);
  return text;
}

std::string showEvaluationScheme(const EvaluationScheme& scheme) {
  return showSchemeParts(scheme.metric(), scheme.operations());
}

namespace {

std::optional<std::string> joinedSetNames(const std::vector<PreprocessingOperation>& operations) {
  // Optional, so that an empty name given by "N<>" still counts as a name. "N<a>N<b>" gives "a b".
  std::optional<std::string> name;
  for (const PreprocessingOperation& operation : operations) {
    const auto* setName = std::get_if<SetName>(&operation);
    if (setName == nullptr) continue;
    if (name) {
      *name += " " + setName->name;
    } else {
      name = setName->name;
    }
  }
  return name;
}

}  // namespace

std::string schemeNameParts(const Metric& metric, const std::vector<PreprocessingOperation>& operations) {
  if (std::optional<std::string> name = joinedSetNames(operations)) return *name;
  return showSchemeParts(metric, operations);
}

std::string evaluationSchemeName(const EvaluationScheme& scheme) {
  if (std::optional<std::string> name = joinedSetNames(scheme.operations())) return *name;
  return showEvaluationScheme(scheme);
}

// ---------------------------------------------------------------------------
// The option rules.

EvaluationScheme readMetricOptionScheme(std::string_view text) {
  SchemeReading reading = readsEvaluationScheme(text);
  if (isBlankText(reading.unread)) return std::move(reading.scheme);
  const std::size_t colon = text.find(':');
  // The operations are dropped because both accessors throw anyway. The colon was surely found:
  // without one, nothing is left unread.
  return EvaluationScheme::deferred(std::string(text.substr(0, colon)), {}, /*unreadTextLeft=*/true);
}

std::optional<EvaluationScheme> readAltMetricScheme(std::string_view text) {
  SchemeReading reading = readsEvaluationScheme(text);
  // Stricter than the --metric rule: even a single space after the codes rejects the value.
  if (!reading.unread.empty()) return std::nullopt;
  return std::move(reading.scheme);
}

std::string cannotParseValueMessage(std::string_view text) { return support::cannotParseValue(text); }

std::vector<EvaluationScheme> selectSchemes(const std::vector<EvaluationScheme>& schemes,
                                            const std::vector<std::string>& names) {
  std::vector<EvaluationScheme> selected;
  selected.reserve(names.size());
  for (const std::string& name : names) {
    const EvaluationScheme* found = nullptr;
    for (const EvaluationScheme& scheme : schemes) {
      // Naming a scheme that has no SetName reads its metric, so NoParse can surface during the
      // search, even from a scheme that stands before the wanted one.
      if (evaluationSchemeName(scheme) == name) {
        found = &scheme;
        break;
      }
    }
    if (found == nullptr) throw MetricNotFound(name);
    // The copy shares its State with the original, so a metric already read for naming is not read
    // again.
    selected.push_back(*found);
  }
  return selected;
}

std::vector<EvaluationScheme> schemesOfRun(std::vector<EvaluationScheme> metricSchemes,
                                           std::optional<EvaluationScheme> altMetricScheme,
                                           const std::vector<std::string>& selectedNames) {
  std::vector<EvaluationScheme> schemes;
  if (altMetricScheme) {
    schemes.push_back(std::move(*altMetricScheme));
  } else {
    schemes = std::move(metricSchemes);
  }
  // Without names no scheme is named, so unread metrics stay unread here.
  if (selectedNames.empty()) return schemes;
  return selectSchemes(schemes, selectedNames);
}

}  // namespace vantu
