#pragma once

// Evaluation schemes: a metric plus an ordered list of text preprocessing operations,
// written "METRIC" or "METRIC:CODES" (for instance "BLEU:lm<\s+|[a-z0-9]+>"). This file
// holds the operations with their one-letter codes, the scheme record with its lazily
// read metric, the reading, printing and naming of schemes, and the rules by which
// --metric, --alt-metric and --select-metric make the list of schemes of a run.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/regex.hpp"

namespace vantu {

struct Metric;

// A text read where a value was required: an unreadable metric part of a scheme, text
// left after a --metric value, a "P" argument that is no whole number.
// The message is "Prelude.read: no parse".
class NoParse : public std::runtime_error {
 public:
  NoParse();
};

// A pattern of an "m", "t" or "s" code that PCRE2 rejects. The message names the
// pattern and gives PCRE2's message and the offset in the pattern.
class InvalidRegex : public std::runtime_error {
 public:
  InvalidRegex(const std::string& pattern, const support::RegexCompileError& error);
};

// --select-metric named a scheme that the run does not have:
// "Cannot find metric named '<name>'".
class MetricNotFound : public std::runtime_error {
 public:
  explicit MetricNotFound(const std::string& name);
};

// A regular expression of an operation, compiled once with no options (byte matching),
// kept with its pattern bytes (the UTF-8 of the pattern text). Copies share the
// compiled code.
class CompiledRegex {
 public:
  // Throws InvalidRegex.
  static CompiledRegex compile(std::string_view pattern);

  const std::string& pattern() const { return regex_.pattern(); }
  const support::Regex& regex() const { return regex_; }

  friend bool operator==(const CompiledRegex& a, const CompiledRegex& b) { return a.pattern() == b.pattern(); }

 private:
  explicit CompiledRegex(support::Regex regex) : regex_(std::move(regex)) {}
  support::Regex regex_;
};

struct RegexpMatch {
  CompiledRegex expression;
  friend bool operator==(const RegexpMatch&, const RegexpMatch&) = default;
};
struct RegexpTokenMatch {
  CompiledRegex expression;
  friend bool operator==(const RegexpTokenMatch&, const RegexpTokenMatch&) = default;
};
struct LowerCasing {
  friend bool operator==(const LowerCasing&, const LowerCasing&) = default;
};
struct UpperCasing {
  friend bool operator==(const UpperCasing&, const UpperCasing&) = default;
};
struct CaseFolding {
  friend bool operator==(const CaseFolding&, const CaseFolding&) = default;
};
struct Sorting {
  friend bool operator==(const Sorting&, const Sorting&) = default;
};
struct SetName {
  std::string name;
  friend bool operator==(const SetName&, const SetName&) = default;
};
// The priority is held as the argument text and converted when it is used, so that an
// unreadable argument fails only then.
struct SetPriority {
  std::string argument;

  static SetPriority of(std::int64_t priority) { return SetPriority{std::to_string(priority)}; }
  // Throws NoParse when the argument is no whole number.
  std::int64_t priority() const;
  friend bool operator==(const SetPriority&, const SetPriority&) = default;
};
struct RegexpSubstition {
  CompiledRegex expression;
  std::string replacement;
  friend bool operator==(const RegexpSubstition&, const RegexpSubstition&) = default;
};
struct FeatureFilter {
  std::string feature;
  friend bool operator==(const FeatureFilter&, const FeatureFilter&) = default;
};

using PreprocessingOperation =
    std::variant<RegexpMatch, RegexpTokenMatch, LowerCasing, UpperCasing, CaseFolding, Sorting, SetName,
                 SetPriority, RegexpSubstition, FeatureFilter>;

// The whole number of a "P" argument: optional white space, any number of parentheses
// (white space allowed inside), an optional "-" (white space may follow), then decimal
// digits, "0x"/"0X" and hexadecimal digits, or "0o"/"0O" and octal digits. Values wrap
// modulo 2^64. Throws NoParse for anything else.
std::int64_t readPriorityArgument(std::string_view argument);

struct OperationsReading {
  std::vector<PreprocessingOperation> operations;
  std::string unread;  // the text from the first point where no complete code begins
};

// Reads a run of operation codes from the start of `codes`. Every argument is opened by
// one character (printed as "<") and runs to the first ">"; an unclosed argument drops
// its code and leaves the text after its opener unread. Throws InvalidRegex for a
// pattern PCRE2 rejects.
OperationsReading readOperations(std::string_view codes);

std::string showOperation(const PreprocessingOperation& operation);
std::string showOperations(const std::vector<PreprocessingOperation>& operations);

// The expression of the first RegexpMatch, if any.
std::optional<CompiledRegex> firstRegexpMatch(const std::vector<PreprocessingOperation>& operations);
// The priority of the first SetPriority, if any. Throws NoParse when that argument is
// no whole number.
std::optional<std::int64_t> priorityFromOperations(const std::vector<PreprocessingOperation>& operations);

// A metric and its preprocessing. A scheme read from text keeps its metric part unread
// until the metric is first asked for; an unreadable metric part throws NoParse (or the
// metric reader's own error) at that access and never before. Copies share the
// resolved metric.
class EvaluationScheme {
 public:
  EvaluationScheme(Metric metric, std::vector<PreprocessingOperation> operations);

  // A scheme whose metric is read from `metricPart` at first access. With
  // `unreadTextLeft`, every access (metric or operations) throws NoParse: the text the
  // scheme came from had more than the scheme in it.
  static EvaluationScheme deferred(std::string metricPart, std::vector<PreprocessingOperation> operations,
                                   bool unreadTextLeft = false);

  // Both throw as described above.
  const Metric& metric() const;
  const std::vector<PreprocessingOperation>& operations() const;

 private:
  struct State;
  explicit EvaluationScheme(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

inline const Metric& evaluationSchemeMetric(const EvaluationScheme& scheme) { return scheme.metric(); }
inline const std::vector<PreprocessingOperation>& evaluationSchemeOperations(const EvaluationScheme& scheme) {
  return scheme.operations();
}

struct SchemeReading {
  EvaluationScheme scheme;
  std::string unread;
};

// Splits the text at its first ":" into the metric part (read at first access: one
// metric followed by nothing but white space) and the codes. Never fails by itself
// (but see readOperations for patterns).
SchemeReading readsEvaluationScheme(std::string_view text);

// The metric's name, then ":" and the codes when there are operations.
std::string showSchemeParts(const Metric& metric, const std::vector<PreprocessingOperation>& operations);
std::string showEvaluationScheme(const EvaluationScheme& scheme);

// The SetName texts joined by " ", or the printed scheme when there is none.
std::string schemeNameParts(const Metric& metric, const std::vector<PreprocessingOperation>& operations);
// The same; the metric is accessed only when there is no SetName.
std::string evaluationSchemeName(const EvaluationScheme& scheme);

// The scheme of one (brace-expanded) --metric value. Trailing white space is allowed;
// any other text left unread makes the scheme throw NoParse at its first access.
EvaluationScheme readMetricOptionScheme(std::string_view text);

// The scheme of an --alt-metric value, or nullopt when text is left unread (the
// option value is then rejected with cannotParseValueMessage).
std::optional<EvaluationScheme> readAltMetricScheme(std::string_view text);
// "cannot parse value `<text>'".
std::string cannotParseValueMessage(std::string_view text);

// The list of schemes of a run: the --metric schemes, or the --alt-metric scheme alone
// when given; then, when names are given, for each name in order the first scheme
// bearing it (a name given twice selects its scheme twice). Throws MetricNotFound.
std::vector<EvaluationScheme> schemesOfRun(std::vector<EvaluationScheme> metricSchemes,
                                           std::optional<EvaluationScheme> altMetricScheme,
                                           const std::vector<std::string>& selectedNames);

// The --select-metric step alone.
std::vector<EvaluationScheme> selectSchemes(const std::vector<EvaluationScheme>& schemes,
                                            const std::vector<std::string>& names);

}  // namespace vantu
