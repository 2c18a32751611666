/*
 * Builds the table of command-line options and turns a list of words into VantuOptions or a parse
 * failure. Each table entry carries a reader, a closure that writes one value into a field held by
 * reference and answers with kAccepted or a refusal message. optionsParserInfo gathers the entries
 * around one target, which must stay alive and in place while the table is in use. parseOptions
 * runs the table once and then builds the metrics from the collected metric values. takenOptions
 * uses the same table on throwaway targets to learn which options are present.
 */
#include "vantu/cli/options_parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "support/number_text.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/challenge/model.hpp"
#include "vantu/metrics/metric_listing.hpp"

namespace vantu {

namespace {

using support::OptionDeclaration;
using support::OptionMatch;
using support::OptionReader;

// Options of one group write the same field: the commands share specialCommand and the two sort
// flags share resultOrdering. The two numbers must stay different, or commands and sort flags
// would fall into one group.
constexpr int kCommandGroup = 0;
constexpr int kOrderingGroup = 1;

using Refusal = std::optional<std::string>;

// An empty Refusal means that the value was taken; a filled one holds the message that explains
// why it was not.
const Refusal kAccepted = std::nullopt;

// An optional minus sign and at least one decimal digit, nothing else.
bool isIntegerText(std::string_view text) {
  // Only one sign is removed, so "-12" passes, while "-" ends up empty and "--5" still has a
  // non-digit. "+5", " 5" and "5.0" fail in the loop.
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Gives nullopt both for text that is no integer and for one outside 64 bits: 9223372036854775807
// is read, 9223372036854775808 is not. Callers cannot tell the two cases apart.
std::optional<std::int64_t> readMachineInteger(const std::string& text) {
  if (!isIntegerText(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text of digits alone can still overflow, which from_chars reports through error. The
  // comparison of end makes sure that the whole text was consumed.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// For integers without an upper or lower bound. The text is checked first because the mpz_class
// constructor throws on malformed text, whereas a reader should answer with a refusal.
std::optional<mpz_class> readUnboundedInteger(const std::string& text) {
  if (!isIntegerText(text)) return std::nullopt;
  // The explicit base 10 matters: with GMP's default base a leading zero means octal, so "010"
  // would become 8 instead of 10.
  return mpz_class(text, 10);
}

// Stores a number of fractional digits in the formatting options, bounded by the range of
// their field (so huge values stay huge instead of wrapping around).
void setDecimalPlaces(FormattingOptions& formatting, std::int64_t digits) {
  using Digits = decltype(FormattingOptions::decimalPlaces)::value_type;
  // precisionInto sets only an upper limit, so very negative numbers can get this far. With a
  // 32-bit Digits, -3000000000 becomes -2147483648, where a bare cast would wrap it to 1294967296.
  constexpr std::int64_t lowest = std::numeric_limits<Digits>::min();
  constexpr std::int64_t highest = std::numeric_limits<Digits>::max();
  formatting.decimalPlaces = static_cast<Digits>(std::clamp(digits, lowest, highest));
}

// --- readers -------------------------------------------------------------------------

OptionReader intoText(std::string& field) {
  // The closure keeps a reference to the field, not a copy, so the field must outlive the reader.
  // Each call replaces the previous text.
  return [&field](const std::string& value) {
    field = value;
    return kAccepted;
  };
}

// The optional keeps "not given" apart from "given as an empty text": once the reader has run, the
// field is set even if value is empty.
OptionReader intoOptionalText(std::optional<std::string>& field) {
  return [&field](const std::string& value) {
    field = value;
    return kAccepted;
  };
}

// Keeps every value in the order of the calls, duplicates included, so it suits options that may
// be repeated.
OptionReader appendedTo(std::vector<std::string>& list) {
  return [&list](const std::string& value) {
    list.push_back(value);
    return kAccepted;
  };
}

// The reader ignores its argument, as a flag has no value. It can only set the field to true;
// nothing here turns a flag off again.
OptionReader raising(bool& flag) {
  return [&flag](const std::string&) {
    flag = true;
    return kAccepted;
  };
}

// The command is captured by reference but chosen by copy, because the SpecialCommand passed in is
// a temporary that is gone by the time the words are parsed.
OptionReader selecting(std::optional<SpecialCommand>& command, SpecialCommand chosen) {
  return [&command, chosen](const std::string&) {
    command = chosen;
    return kAccepted;
  };
}

// Like selecting, for commands that carry an argument: makeCommand runs only when the value is
// known. For --diff with the value "out-b.tsv" it yields special::Diff{"out-b.tsv"}, which then
// becomes the selected command.
template <typename WithValue>
OptionReader selectingWithValue(std::optional<SpecialCommand>& command, WithValue makeCommand) {
  return [&command, makeCommand](const std::string& value) {
    command = makeCommand(value);
    return kAccepted;
  };
}

// Both sort flags use this on the same field, so of two calls the later one would decide; that is
// why they stand in a group of their own.
OptionReader ordering(ResultOrdering& field, ResultOrdering chosen) {
  return [&field, chosen](const std::string&) {
    field = chosen;
    return kAccepted;
  };
}

// The model type is resolved during parsing, so an unknown name is refused as a bad value and
// leaves the selected command untouched.
OptionReader modelTypeInto(std::optional<SpecialCommand>& command) {
  return [&command](const std::string& value) -> Refusal {
    const std::optional<ModelType> modelType = readSimpleMixEnsembleName(value);
    if (!modelType) return support::cannotParseValue(value);
    command = special::TrainModel{*modelType};
    return kAccepted;
  };
}

// An unknown tokenizer name is refused before the assignment, so the field never becomes empty
// through a bad value.
OptionReader tokenizerInto(std::optional<Tokenizer>& field) {
  return [&field](const std::string& value) -> Refusal {
    const std::optional<Tokenizer> tokenizer = tokenizerFromOptionValue(value);
    if (!tokenizer) return support::cannotParseValue(value);
    field = tokenizer;
    return kAccepted;
  };
}

// More digits than kMaxFractionalDigits could never be written.
OptionReader precisionInto(FormattingOptions& formatting) {
  // The return type is spelled out because the branches return different types, a string for a
  // message and an optional for kAccepted, from which a lambda cannot deduce one type.
  return [&formatting](const std::string& value) -> Refusal {
    const std::optional<std::int64_t> digits = readMachineInteger(value);
    if (!digits) return support::cannotParseValue(value);
    // This test has to come before setDecimalPlaces, which would silently clamp a number that is
    // too large instead of refusing it.
    if (*digits > support::kMaxFractionalDigits) {
      return "the number of fractional digits must be at most " + std::to_string(support::kMaxFractionalDigits) +
             ", not `" + value + "'";
    }
    setDecimalPlaces(formatting, *digits);
    return kAccepted;
  };
}

// A bootstrap evaluation needs at least one sample.
OptionReader bootstrapSamplesInto(std::optional<std::int64_t>& field) {
  return [&field](const std::string& value) -> Refusal {
    const std::optional<std::int64_t> samples = readMachineInteger(value);
    // Text such as "ten" and numbers beyond 64 bits are refused here with the general message; 0
    // and negative numbers are read and get the more precise message below.
    if (!samples) return support::cannotParseValue(value);
    if (*samples < 1) return "the number of bootstrap samples must be at least 1, not `" + value + "'";
    field = samples;
    return kAccepted;
  };
}

// A template, so that the same reader serves both frequency fields whatever their types, as long
// as an mpz_class can be assigned to them. The size of the number is not limited.
template <typename Field>
OptionReader unboundedIntegerInto(Field& field) {
  return [&field](const std::string& value) -> Refusal {
    std::optional<mpz_class> number = readUnboundedInteger(value);
    if (!number) return support::cannotParseValue(value);
    // Dereferencing the moved optional gives an rvalue, so the digits of a large number are moved
    // into the field rather than copied.
    field = *std::move(number);
    return kAccepted;
  };
}

// The metric name is parsed at once, unlike the values of --metric and --select-metric, which are
// collected as plain text. An unknown name is therefore refused while the words are being read.
OptionReader altMetricInto(std::optional<EvaluationScheme>& field) {
  return [&field](const std::string& value) -> Refusal {
    std::optional<EvaluationScheme> scheme = readAltMetricScheme(value);
    if (!scheme) return cannotParseValueMessage(value);
    field = std::move(scheme);
    return kAccepted;
  };
}

// There is no refusal branch: whatever parseSelector returns is stored and the value counts as
// accepted.
OptionReader selectorInto(std::optional<Selector>& field) {
  return [&field](const std::string& value) {
    field = parseSelector(value);
    return kAccepted;
  };
}

OptionReader altOutFileInto(std::optional<std::vector<std::string>>& field) {
  return [&field](const std::string& value) {
    // The list is created at the first use only; doing it on every call would drop the earlier
    // names. Values "a" and then "b" give {a, b}, and an option that is never used leaves the
    // field empty.
    if (!field) field.emplace();
    field->push_back(value);
    return kAccepted;
  };
}

// --- declarations --------------------------------------------------------------------

std::string quotedDefault(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A command without a value: a flag that is put into kCommandGroup from the start. Commands with a
// value are made by valued and need inGroup around them to join the same group.
OptionDeclaration command(std::string longName, std::optional<char> shortName, std::string help,
                          OptionReader read) {
  return {.longName = std::move(longName), .shortName = shortName, .help = std::move(help),
          .group = kCommandGroup, .read = std::move(read)};
}

// Sets neither a group nor a metavariable. The metavariable is the one field that distinguishes
// what valued builds from what this function builds.
OptionDeclaration flag(std::string longName, std::optional<char> shortName, std::string help,
                       OptionReader read) {
  return {.longName = std::move(longName), .shortName = shortName, .help = std::move(help),
          .read = std::move(read)};
}

// The metavariable is the name that stands for the value, such as "OTHER-OUT" for --diff. The
// value itself goes to the reader.
OptionDeclaration valued(std::string longName, std::optional<char> shortName, std::string metavariable,
                         std::string help, OptionReader read) {
  return {.longName = std::move(longName), .shortName = shortName,
          .metavariable = std::move(metavariable), .help = std::move(help), .read = std::move(read)};
}

// Sets only the text of the default, not the default itself, which is whatever the target field
// holds before parsing. The two must be changed together. Like the functions below, it takes and
// returns a declaration by value so that the calls can be nested.
OptionDeclaration withDefault(OptionDeclaration option, std::string shownDefault) {
  option.shownDefault = std::move(shownDefault);
  return option;
}

// Meant for readers that accumulate: the options wrapped in it here add to a list. With an
// overwriting reader, repeated use would lose all values but the last.
OptionDeclaration repeatable(OptionDeclaration option) {
  option.repeatable = true;
  return option;
}

// Replaces any group set before; needed for the valued commands and the sort flags, whose builders
// set none.
OptionDeclaration inGroup(OptionDeclaration option, int group) {
  option.group = group;
  return option;
}

// An option that a challenge's config.txt may give: one that sets how the evaluation goes,
// never a command, a platform setting or a file to be written.
OptionDeclaration alsoInConfig(OptionDeclaration option) {
  // Options not wrapped in this function keep the field's initial value, so a new option has to be
  // wrapped explicitly to be given in a config.txt.
  option.mayStandInConfig = true;
  return option;
}

// Every reader here assigns to the same cmd, so a run has at most one special command, and cmd
// stays as it was if none is given. A new command must belong to kCommandGroup. None of these
// entries is wrapped in alsoInConfig.
std::vector<OptionDeclaration> commandOptions(std::optional<SpecialCommand>& cmd) {
  return {
      command("init", std::nullopt, "Init a sample Brinoc challenge rather than run an evaluation",
              selecting(cmd, special::Init{})),
      command("version", 'v', "Print Vantu version", selecting(cmd, special::PrintVersion{})),
      command("line-by-line", 'l', "Give scores for each line rather than the whole test set",
              selecting(cmd, special::LineByLine{})),
      command("worst-features", 'w',
              "Print a ranking of worst features, i.e. features that worsen the score "
              "significantly. Features are sorted using p-value for the Mann-Whitney U test "
              "comparing the items with a given feature and without it. For each feature the "
              "number of occurrences, average score and p-value is given.",
              selecting(cmd, special::WorstFeatures{})),
      inGroup(valued("diff", 'd', "OTHER-OUT",
                     "Compare results of evaluations (line by line) for two outputs.",
                     selectingWithValue(cmd, [](const std::string& v) { return special::Diff{v}; })),
              kCommandGroup),
      inGroup(valued("most-worsening-features", std::nullopt, "ARG",
                     "Print a ranking of the \"most worsening\" features, i.e. features that worsen "
                     "the score the most when comparing outputs from two systems.",
                     selectingWithValue(
                         cmd, [](const std::string& v) { return special::MostWorseningFeatures{v}; })),
              kCommandGroup),
      command("just-tokenize", 'j',
              "Just tokenise standard input and print out the tokens (separated by spaces) on the "
              "standard output. rather than do any evaluation. The --tokenizer option must be given.",
              selecting(cmd, special::JustTokenize{})),
      command("submit", 'S',
              "Submit current solution for evaluation to an external Brinoc instance specified "
              "with --brinoc-host option. Optionally, specify --token.",
              selecting(cmd, special::Submit{})),
      command("validate", std::nullopt,
              "Validate challenge, it searches for potential errors in the given challenge path, "
              "like missing columns, files or format data.",
              selecting(cmd, special::Validate{})),
      command("list-metrics", std::nullopt, "List all metrics with their descriptions",
              selecting(cmd, special::ListMetrics{})),
      command("oracle-item-based", std::nullopt,
              "Generate the best possible output considering outputs given by --out-file and "
              "--alt-out-file options (and peeking into the expected file).",
              selecting(cmd, special::OracleItemBased{})),
      inGroup(valued("train", std::nullopt, "MODEL-TYPE", "Train a model", modelTypeInto(cmd)),
              kCommandGroup),
      inGroup(valued("infer", std::nullopt, "MODEL-PATH", "Infer from a model",
                     selectingWithValue(cmd, [](const std::string& v) { return special::Infer{v}; })),
              kCommandGroup),
  };
}

// The two flags set one field to opposite orders and share kOrderingGroup; the filter is
// independent of them. Short names differ by case across the tables: 's' sorts here, while 'S'
// submits.
std::vector<OptionDeclaration> orderingAndFilterOptions(VantuOptions& o) {
  return {
      alsoInConfig(
          inGroup(flag("sort", 's',
                       "When in line-by-line or diff mode, sort the results from the worst to the best",
                       ordering(o.resultOrdering, ResultOrdering::FirstTheWorst)),
                  kOrderingGroup)),
      alsoInConfig(
          inGroup(flag("reverse-sort", 'r',
                       "When in line-by-line or diff mode, sort the results from the best to the worst",
                       ordering(o.resultOrdering, ResultOrdering::FirstTheBest)),
                  kOrderingGroup)),
      alsoInConfig(valued("filter", std::nullopt, "FEATURE",
                          "When in line-by-line or diff mode, show only items with a given feature",
                          intoOptionalText(o.featureFilter))),
  };
}

// Fills two targets. Most readers write into s, but --metric, --select-metric and --alt-metric go
// to m, because the final list of metrics depends on all three and can be built only after the
// last word is read. The host, token and git-annex options are the ones here left out of
// alsoInConfig.
std::vector<OptionDeclaration> specificationOptions(VantuSpecification& s, MetricOptionValues& m) {
  return {
      alsoInConfig(
          withDefault(valued("out-directory", std::nullopt, "OUT-DIRECTORY",
                             "Directory with test results to be evaluated", intoText(s.outDirectory)),
                      quotedDefault(defaultOutDirectory))),
      alsoInConfig(
          valued("expected-directory", std::nullopt, "EXPECTED-DIRECTORY",
                 "Directory with expected test results (the same as OUT-DIRECTORY, if not given)",
                 intoOptionalText(s.expectedDirectory))),
      alsoInConfig(withDefault(valued("test-name", 't', "NAME",
                                      "Test name (i.e. subdirectory with results or expected results)",
                                      intoText(s.testName)),
                               quotedDefault(defaultTestName))),
      alsoInConfig(valued("selector", std::nullopt, "JSON_PATH", "Selector to an item to be considered",
                          selectorInto(s.selector))),
      alsoInConfig(withDefault(
          valued("out-file", 'o', "OUT", "The name of the file to be evaluated", intoText(s.outFile)),
          quotedDefault(defaultOutFile))),
      alsoInConfig(repeatable(valued("alt-out-file", std::nullopt, "OUT",
                                     "Alternative output file, makes sense only for some options, e.g. "
                                     "--oracle-item-based",
                                     altOutFileInto(s.altOutFiles)))),
      alsoInConfig(
          withDefault(valued("expected-file", 'e', "EXPECTED",
                             "The name of the file with expected results", intoText(s.expectedFile)),
                      quotedDefault(defaultExpectedFile))),
      alsoInConfig(
          withDefault(valued("input-file", 'i', "INPUT",
                             "The name of the file with the input (applicable only for some metrics)",
                             intoText(s.inputFile)),
                      quotedDefault(defaultInputFile))),
      alsoInConfig(repeatable(valued("select-metric", std::nullopt, "METRIC-NAME",
                                     "Select metric(s) by name", appendedTo(m.selectMetric)))),
      alsoInConfig(valued("alt-metric", 'a', "METRIC", "Alternative metric (overrides --metric option)",
                          altMetricInto(m.altMetric))),
      alsoInConfig(
          repeatable(valued("metric", 'm', "METRIC", "Metric to be used, e.g.:" + metricHelpExamples(),
                            appendedTo(m.metric)))),
      alsoInConfig(valued("precision", 'p', "NUMBER-OF-FRACTIONAL-DIGITS",
                          "Arithmetic precision, i.e. the number of fractional digits to be shown",
                          precisionInto(s.formattingOptions))),
      alsoInConfig(flag("show-as-percentage", '%',
                        "Returns the result as a percentage (i.e. maximum value of 100 instead of 1)",
                        raising(s.formattingOptions.asPercentage))),
      alsoInConfig(
          valued("tokenizer", 'T', "TOKENIZER",
                 "Tokenizer on expected and actual output before running evaluation (makes sense "
                 "mostly for metrics such BLEU), minimalistic, 13a, v14 and character-by-character "
                 "tokenizers are implemented so far. Will be also used for tokenizing text into "
                 "features when in --worst-features and --most-worsening-features modes.",
                 tokenizerInto(s.tokenizer))),
      valued("brinoc-host", std::nullopt, "BRINOC_HOST", "Submit ONLY: Brinoc instance location.",
             intoOptionalText(s.brinocHost)),
      valued("token", std::nullopt, "TOKEN",
             "Submit ONLY: Token for authorization with Brinoc instance.",
             intoOptionalText(s.token)),
      valued("brinoc-git-annex-remote", std::nullopt, "GIT-ANNEX-REMOTE",
             "Submit ONLY: Specification of a git-annex remote.",
             intoOptionalText(s.brinocGitAnnexRemote)),
      alsoInConfig(valued("references", std::nullopt, "FILE", "External text file referenced",
                          intoOptionalText(s.references))),
      alsoInConfig(
          valued("bootstrap", 'B', "NUMBER-OF-SAMPLES",
                 "Tests on NUMBER-OF-SAMPLES bootstrap samples rather than just on the whole test set",
                 bootstrapSamplesInto(s.bootstrapSamples))),
      alsoInConfig(valued("in-header", std::nullopt, "FILE",
                          "One-line TSV file specifying a list of field names for input files",
                          intoOptionalText(s.inHeader))),
      alsoInConfig(
          valued("out-header", std::nullopt, "FILE",
                 "One-line TSV file specifying a list of field names for output and expected files",
                 intoOptionalText(s.outHeader))),
      alsoInConfig(
          flag("show-preprocessed", std::nullopt,
               "When in --line-by-line or similar modes, not just work preprocessed data, but show "
               "them as such",
               raising(s.showPreprocessed))),
  };
}

// The default "1" shown for --min-frequency is a literal that is not taken from f.minFrequency, so
// a change of one calls for a change of the other.
std::vector<OptionDeclaration> featureOptions(BlackBoxDebuggingOptions& f) {
  return {
      alsoInConfig(withDefault(
          valued("min-frequency", std::nullopt, "N", "Minimum frequency for the worst features",
                 unboundedIntegerInto(f.minFrequency)),
          "1")),
      alsoInConfig(flag("word-shapes", std::nullopt, "Consider word shapes", raising(f.wordShapes))),
      alsoInConfig(flag("bigrams", std::nullopt, "Consider feature bigrams", raising(f.bigrams))),
      alsoInConfig(flag("cartesian", std::nullopt,
                        "Consider Cartesian combination of all features (computationally expensive!)",
                        raising(f.cartesian))),
      alsoInConfig(
          valued("min-cartesian-frequency", std::nullopt, "N",
                 "When combining features into Cartesian features, consider only features whose "
                 "frequency exceeds the threshold given",
                 unboundedIntegerInto(f.minCartesianFrequency))),
      alsoInConfig(flag("numerical-features", std::nullopt,
                        "Consider numerical features or field lengths", raising(f.numericalFeatures))),
  };
}

// The whole description, with every reader writing into `target` (the metric options
// into `metricValues`).
support::ParserDescription optionsParserInfo(VantuOptions& target, MetricOptionValues& metricValues) {
  // Returning the description by value is fine, since its readers refer to target and metricValues
  // and not to the description itself. Those two must outlive it.
  support::ParserDescription description{
      .header = "vantu - stand-alone evaluation tool for tests in Brinoc platform",
      .programDescription = "Run evaluation for tests in Brinoc platform",
      .options = {},
      .failureExitCode = 1,
      .width = 80};
  auto append = [&description](std::vector<OptionDeclaration> options) {
    // The entries keep their order, and their position in this list is the index by which
    // takenOptions looks up a match.
    for (OptionDeclaration& option : options) description.options.push_back(std::move(option));
  };
  append(commandOptions(target.specialCommand));
  append(orderingAndFilterOptions(target));
  append(specificationOptions(target.specification, metricValues));
  append(featureOptions(target.blackBoxDebuggingOptions));
  // These two stand here because their fields belong directly to VantuOptions. The plot option
  // names a file to be written, so it is not wrapped in alsoInConfig, while the marking flag is.
  append({valued("plot-graph", std::nullopt, "FILE-PATH",
                 "Plot an extra graph, applicable only for Probabilistic-MultiLabel/Soft-F-score "
                 "(LOESS function for calibration)",
                 intoOptionalText(target.plotGraph)),
          alsoInConfig(flag("mark-worst-features", std::nullopt,
                            "Mark worst features when in the line-by-line mode",
                            raising(target.markWorstFeatures)))});
  return description;
}

}  // namespace

OptionsParseResult parseOptions(const std::vector<std::string>& words) {
  VantuOptions options;
  MetricOptionValues metricValues;
  // The options and metric values are declared before the description because its readers hold
  // references to them; they are destroyed after it.
  const support::ParserDescription description = optionsParserInfo(options, metricValues);
  support::ParseOutcome outcome = support::parseArguments(description, words);
  // On a failure or a help request the options filled so far are dropped, and the metrics are
  // never built.
  if (auto* failure = std::get_if<support::ParseFailure>(&outcome)) return std::move(*failure);
  // Must follow the parse, as before it metricValues is still empty. The values are handed over
  // here, so nothing may read them or run the metric readers afterwards.
  options.specification.metrics = EvaluationSchemes(std::move(metricValues));
  return options;
}

// Reports which options occur rather than what they set. The scratch objects only give the readers
// a place to write, and their contents are discarded on return.
std::vector<TakenOption> takenOptions(const std::vector<std::string>& words) {
  VantuOptions scratch;
  MetricOptionValues scratchMetrics;
  const support::ParserDescription description = optionsParserInfo(scratch, scratchMetrics);
  std::vector<TakenOption> taken;
  for (const OptionMatch& match : support::acceptedOptions(description, words)) {
    // match.option is an index into description.options, so the matches must come from this same
    // description. Clustered flags such as "-lr" give two entries with the same word but different
    // long names.
    const OptionDeclaration& option = description.options[match.option];
    taken.push_back({match.word, match.written, option.longName, option.mayStandInConfig});
  }
  return taken;
}

}  // namespace vantu
