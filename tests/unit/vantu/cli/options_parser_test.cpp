/*
 * Checks the parser that turns command-line words into VantuOptions. A parse ends in options or in
 * a ParseFailure, which stands for a help request as well as for an error and can be rendered as
 * text. Tables of words cover the default values, the field or command that an option sets, and
 * the exact error messages. The help text serves twice: it is compared as a whole, and its option
 * names make sure that the table of options allowed in config.txt leaves none out. Metric schemes
 * are treated apart, since many of their errors appear only when the scheme is used.
 */
#include "vantu/cli/options_parser.hpp"

#include "data/cartesian_strings.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/vantu_exception.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/parsed_options.hpp"

namespace vantu {
namespace {

using testing::Words;
using testing::describe;
using testing::errorOf;
using testing::parsed;
using testing::schemeTexts;

// Compared as a whole with the rendered help, so line breaks and column positions count. There is
// no line break after the opening bracket or before the closing one, because the rendered text has
// none there either. A raw literal keeps the backslash in the BLEU example as it stands.
// optionsInTheHelp also reads its names from this text, so a new option has to be entered here
// first.
constexpr const char* kHelpText = R"HELP(vantu - stand-alone evaluation tool for tests in Brinoc platform

Usage: vantu [--init | -v|--version | -l|--line-by-line | -w|--worst-features |
             -d|--diff OTHER-OUT | --most-worsening-features ARG |
             -j|--just-tokenize | -S|--submit | --validate | --list-metrics |
             --oracle-item-based | --train MODEL-TYPE | --infer MODEL-PATH]
             [-s|--sort | -r|--reverse-sort] [--filter FEATURE]
             [--out-directory OUT-DIRECTORY]
             [--expected-directory EXPECTED-DIRECTORY] [-t|--test-name NAME]
             [--selector JSON_PATH] [-o|--out-file OUT] [--alt-out-file OUT]
             [-e|--expected-file EXPECTED] [-i|--input-file INPUT]
             [--select-metric METRIC-NAME] [-a|--alt-metric METRIC]
             [-m|--metric METRIC] [-p|--precision NUMBER-OF-FRACTIONAL-DIGITS]
             [-%|--show-as-percentage] [-T|--tokenizer TOKENIZER]
             [--brinoc-host BRINOC_HOST] [--token TOKEN]
             [--brinoc-git-annex-remote GIT-ANNEX-REMOTE] [--references FILE]
             [-B|--bootstrap NUMBER-OF-SAMPLES] [--in-header FILE]
             [--out-header FILE] [--show-preprocessed] [--min-frequency N]
             [--word-shapes] [--bigrams] [--cartesian]
             [--min-cartesian-frequency N] [--numerical-features]
             [--plot-graph FILE-PATH] [--mark-worst-features]

  Run evaluation for tests in Brinoc platform

Available options:
  -h,--help               Show this help text
  --init                  Init a sample Brinoc challenge rather than run an
                          evaluation
  -v,--version            Print Vantu version
  -l,--line-by-line       Give scores for each line rather than the whole test
                          set
  -w,--worst-features     Print a ranking of worst features, i.e. features that
                          worsen the score significantly. Features are sorted
                          using p-value for the Mann-Whitney U test comparing
                          the items with a given feature and without it. For
                          each feature the number of occurrences, average score
                          and p-value is given.
  -d,--diff OTHER-OUT     Compare results of evaluations (line by line) for two
                          outputs.
  --most-worsening-features ARG
                          Print a ranking of the "most worsening" features, i.e.
                          features that worsen the score the most when comparing
                          outputs from two systems.
  -j,--just-tokenize      Just tokenise standard input and print out the tokens
                          (separated by spaces) on the standard output. rather
                          than do any evaluation. The --tokenizer option must be
                          given.
  -S,--submit             Submit current solution for evaluation to an external
                          Brinoc instance specified with --brinoc-host option.
                          Optionally, specify --token.
  --validate              Validate challenge, it searches for potential errors
                          in the given challenge path, like missing columns,
                          files or format data.
  --list-metrics          List all metrics with their descriptions
  --oracle-item-based     Generate the best possible output considering outputs
                          given by --out-file and --alt-out-file options (and
                          peeking into the expected file).
  --train MODEL-TYPE      Train a model
  --infer MODEL-PATH      Infer from a model
  -s,--sort               When in line-by-line or diff mode, sort the results
                          from the worst to the best
  -r,--reverse-sort       When in line-by-line or diff mode, sort the results
                          from the best to the worst
  --filter FEATURE        When in line-by-line or diff mode, show only items
                          with a given feature
  --out-directory OUT-DIRECTORY
                          Directory with test results to be evaluated (default:
                          ".")
  --expected-directory EXPECTED-DIRECTORY
                          Directory with expected test results (the same as
                          OUT-DIRECTORY, if not given)
  -t,--test-name NAME     Test name (i.e. subdirectory with results or expected
                          results) (default: "test-A")
  --selector JSON_PATH    Selector to an item to be considered
  -o,--out-file OUT       The name of the file to be evaluated (default:
                          "out.tsv")
  --alt-out-file OUT      Alternative output file, makes sense only for some
                          options, e.g. --oracle-item-based
  -e,--expected-file EXPECTED
                          The name of the file with expected results (default:
                          "expected.tsv")
  -i,--input-file INPUT   The name of the file with the input (applicable only
                          for some metrics) (default: "in.tsv")
  --select-metric METRIC-NAME
                          Select metric(s) by name
  -a,--alt-metric METRIC  Alternative metric (overrides --metric option)
  -m,--metric METRIC      Metric to be used, e.g.:RMSE, MSE, MAE, SMAPE,
                          Pearson, Spearman, Accuracy, LogLoss, Likelihood,
                          F1.0, F2.0, F0.25, Macro-F1.0, Macro-F2.0,
                          Macro-F0.25, MultiLabel-F1.0, MultiLabel-F2.0,
                          MultiLabel-F0.25, Mean/MultiLabel-F1.0,
                          Probabilistic-MultiLabel-F1.0,
                          Probabilistic-MultiLabel-F2.0,
                          Probabilistic-MultiLabel-F0.25, MultiLabel-Likelihood,
                          MAP, BLEU, GLEU ("Google GLEU" not the grammar
                          correction metric), WER, CER (Character-Error Rate),
                          NMI, ClippEU, LogLossHashed, LikelihoodHashed, BIO-F1,
                          BIO-F1-Labels, TokenAccuracy, SegmentAccuracy,
                          Soft-F1.0, Soft-F2.0, Soft-F0.25,
                          Probabilistic-Soft-F1.0, Probabilistic-Soft-F2.0,
                          Probabilistic-Soft-F0.25, Soft2D-F1.0, Soft2D-F2.0,
                          Soft2D-F0.25, CharMatch, BLEU:lm<\s+|[a-z0-9]+> (BLEU
                          on lowercased strings, only Latin characters and
                          digits considered)
  -p,--precision NUMBER-OF-FRACTIONAL-DIGITS
                          Arithmetic precision, i.e. the number of fractional
                          digits to be shown
  -%,--show-as-percentage Returns the result as a percentage (i.e. maximum value
                          of 100 instead of 1)
  -T,--tokenizer TOKENIZER
                          Tokenizer on expected and actual output before running
                          evaluation (makes sense mostly for metrics such BLEU),
                          minimalistic, 13a, v14 and character-by-character
                          tokenizers are implemented so far. Will be also used
                          for tokenizing text into features when in
                          --worst-features and --most-worsening-features modes.
  --brinoc-host BRINOC_HOST
                          Submit ONLY: Brinoc instance location.
  --token TOKEN           Submit ONLY: Token for authorization with Brinoc
                          instance.
  --brinoc-git-annex-remote GIT-ANNEX-REMOTE
                          Submit ONLY: Specification of a git-annex remote.
  --references FILE       External text file referenced
  -B,--bootstrap NUMBER-OF-SAMPLES
                          Tests on NUMBER-OF-SAMPLES bootstrap samples rather
                          than just on the whole test set
  --in-header FILE        One-line TSV file specifying a list of field names for
                          input files
  --out-header FILE       One-line TSV file specifying a list of field names for
                          output and expected files
  --show-preprocessed     When in --line-by-line or similar modes, not just work
                          preprocessed data, but show them as such
  --min-frequency N       Minimum frequency for the worst features (default: 1)
  --word-shapes           Consider word shapes
  --bigrams               Consider feature bigrams
  --cartesian             Consider Cartesian combination of all features
                          (computationally expensive!)
  --min-cartesian-frequency N
                          When combining features into Cartesian features,
                          consider only features whose frequency exceeds the
                          threshold given
  --numerical-features    Consider numerical features or field lengths
  --plot-graph FILE-PATH  Plot an extra graph, applicable only for
                          Probabilistic-MultiLabel/Soft-F-score (LOESS function
                          for calibration)
  --mark-worst-features   Mark worst features when in the line-by-line mode)HELP";

// The third word list asks for help after a complete metric option, which gives the same text as
// asking for it alone.
TEST(OptionsParser, HelpListsEveryOptionWithItsHelpAndDefault) {
  for (const Words& words : {Words{"--help"}, Words{"-h"}, Words{"--metric", "RMSE", "-h"}}) {
    OptionsParseResult result = parseOptions(words);
    // This has to stop the test: std::get on the next line throws if the variant holds options
    // instead.
    ASSERT_TRUE(std::holds_alternative<support::ParseFailure>(result));
    const auto& failure = std::get<support::ParseFailure>(result);
    EXPECT_EQ(failure.kind(), support::ParseFailure::Kind::HelpRequest);
    // Help was asked for, so the program ends with success even though the result travels as a
    // ParseFailure.
    EXPECT_EQ(failure.exitCode(), 0);
    EXPECT_EQ(failure.render("vantu"), kHelpText);
  }
}

// An error report is made of the message, a suggestion when a known option is close to the
// mistyped one, the usage and the description. Here --metrc leads to --metric.
TEST(OptionsParser, ErrorReportEndsWithTheUsageAndTheDescription) {
  const auto failure = std::get<support::ParseFailure>(parseOptions({"--metrc", "RMSE"}));
  EXPECT_EQ(failure.exitCode(), 1);
  const std::string text = failure.render("vantu");
  EXPECT_TRUE(text.starts_with("Invalid option `--metrc'\n\nDid you mean this?\n    --metric\n\n"
                               "Usage: vantu [--init | -v|--version |"))
      << text;
  EXPECT_TRUE(text.ends_with("[--plot-graph FILE-PATH] [--mark-worst-features]\n\n"
                             "  Run evaluation for tests in Brinoc platform"))
      << text;
  // The long list of options belongs to the help request and must not bury the error message.
  EXPECT_EQ(text.find("Available options:"), std::string::npos);
}

// Two kinds of default are told apart. File names, the test name and the minimum frequency have a
// value from the start, while optional fields stay unset, so later code can see that the user did
// not give them.
TEST(OptionsParser, NoWordsGiveTheDefaults) {
  const VantuOptions o = parsed({});
  EXPECT_FALSE(o.specialCommand);
  EXPECT_EQ(o.resultOrdering, ResultOrdering::KeepTheOriginalOrder);
  EXPECT_FALSE(o.featureFilter);
  const VantuSpecification& s = o.specification;
  EXPECT_EQ(s.outDirectory, ".");
  // The help says that this directory is the same as the output directory if not given. The parser
  // does not copy the value; the field stays unset.
  EXPECT_FALSE(s.expectedDirectory);
  EXPECT_EQ(s.testName, "test-A");
  EXPECT_FALSE(s.selector);
  EXPECT_EQ(s.outFile, "out.tsv");
  // Absent, and not a list without entries.
  EXPECT_FALSE(s.altOutFiles);
  EXPECT_EQ(s.expectedFile, "expected.tsv");
  EXPECT_EQ(s.inputFile, "in.tsv");
  // No metric is filled in here, so code that needs one has to deal with an empty list.
  EXPECT_TRUE(s.metrics.empty());
  EXPECT_FALSE(s.formattingOptions.decimalPlaces);
  EXPECT_FALSE(s.formattingOptions.asPercentage);
  EXPECT_FALSE(s.tokenizer);
  EXPECT_FALSE(s.brinocHost);
  EXPECT_FALSE(s.token);
  EXPECT_FALSE(s.brinocGitAnnexRemote);
  EXPECT_FALSE(s.references);
  EXPECT_FALSE(s.bootstrapSamples);
  EXPECT_FALSE(s.inHeader);
  EXPECT_FALSE(s.outHeader);
  EXPECT_FALSE(s.showPreprocessed);
  const BlackBoxDebuggingOptions& f = o.blackBoxDebuggingOptions;
  // Compared with the default that the help text prints for --min-frequency.
  EXPECT_EQ(f.minFrequency, 1);
  EXPECT_FALSE(f.wordShapes || f.bigrams || f.cartesian || f.numericalFeatures);
  EXPECT_FALSE(f.minCartesianFrequency);
  EXPECT_FALSE(o.plotGraph);
  EXPECT_FALSE(o.markWorstFeatures);
}

// The fields have different types, so a row carries a test on the finished options instead of an
// expected value.
struct FieldCase {
  Words words;
  std::function<bool(const VantuOptions&)> holds;
};

// Short and long forms are mixed across the rows, as are the ways to attach a value: "-p3", "-p
// 400" as two words, and "--precision=-2", where the equals sign keeps the minus from looking like
// an option.
TEST(OptionsParser, EveryOptionReachesItsField) {
  using O = const VantuOptions&;
  // Repeated options add up in the order given, and "F{1,2}" unfolds in place, so MAE, F{1,2} and
  // RMSE:l make four schemes. Selection follows the order of the --select-metric options, not that
  // of the metrics: asking for RMSE and then MAE turns the list round, and asking for RMSE twice
  // gives it twice. A scheme that carries a name, as in N<accuracy>, is found by that name.
  const FieldCase cases[] = {
      {{"-s"}, [](O o) { return o.resultOrdering == ResultOrdering::FirstTheWorst; }},
      {{"--reverse-sort"}, [](O o) { return o.resultOrdering == ResultOrdering::FirstTheBest; }},
      {{"--filter", "len:3"}, [](O o) { return o.featureFilter == "len:3"; }},
      {{"--out-directory", "/o"}, [](O o) { return o.specification.outDirectory == "/o"; }},
      {{"--expected-directory", ""}, [](O o) { return o.specification.expectedDirectory == ""; }},
      {{"-t", "dev-0"}, [](O o) { return o.specification.testName == "dev-0"; }},
      {{"--selector", "a/b/c"},
       [](O o) { return o.specification.selector == Selector{{"a", "b", "c"}}; }},
      {{"-o", "o.tsv"}, [](O o) { return o.specification.outFile == "o.tsv"; }},
      {{"--alt-out-file", "a.tsv", "--alt-out-file", "b.tsv"},
       [](O o) { return o.specification.altOutFiles == std::vector<std::string>{"a.tsv", "b.tsv"}; }},
      {{"-e", "e.tsv"}, [](O o) { return o.specification.expectedFile == "e.tsv"; }},
      {{"--input-file", "i.tsv"}, [](O o) { return o.specification.inputFile == "i.tsv"; }},
      {{"--metric", "MAE", "-m", "F{1,2}", "--metric=RMSE:l "},
       [](O o) { return schemeTexts(o) == Words{"MAE", "F1.0", "F2.0", "RMSE:l"}; }},
      {{"--metric", "MAE", "--metric", "RMSE", "--select-metric", "RMSE", "--select-metric", "MAE"},
       [](O o) { return schemeTexts(o) == Words{"RMSE", "MAE"}; }},
      {{"--metric", "MAE", "--metric", "RMSE", "--select-metric", "RMSE", "--select-metric", "RMSE"},
       [](O o) { return schemeTexts(o) == Words{"RMSE", "RMSE"}; }},
      {{"--metric", "Accuracy:N<accuracy>", "--metric", "Accuracy", "--select-metric", "accuracy"},
       [](O o) { return schemeTexts(o) == Words{"Accuracy:N<accuracy>"}; }},
      {{"-a", "RMSE", "--metric", "MAE"}, [](O o) { return schemeTexts(o) == Words{"RMSE"}; }},
      {{"--metric", "MAE", "--alt-metric", "RMSE"}, [](O o) { return schemeTexts(o) == Words{"RMSE"}; }},
      // The --metric list is not read at all next to --alt-metric.
      {{"--metric", "NOSUCHMETRIC", "--metric", "x{a", "--alt-metric", "RMSE"},
       [](O o) { return schemeTexts(o) == Words{"RMSE"}; }},
      {{"-p3"}, [](O o) { return o.specification.formattingOptions.decimalPlaces == 3; }},
      {{"--precision=-2"}, [](O o) { return o.specification.formattingOptions.decimalPlaces == -2; }},
      {{"-p", "400"}, [](O o) { return o.specification.formattingOptions.decimalPlaces == 400; }},
      // A negative number of digits stays as low as the formatting options allow.
      {{"-p", "-9223372036854775807"},
       [](O o) {
         // The number read is raised to the lowest value that the field's own type can hold,
         // instead of wrapping round to a positive one. The type is taken from the field, so the
         // row still fits if the type changes.
         return o.specification.formattingOptions.decimalPlaces ==
                std::numeric_limits<decltype(FormattingOptions::decimalPlaces)::value_type>::min();
       }},
      {{"-%"},
       [](O o) {
         // Showing percentages does not bring a number of decimal places with it; the two settings
         // are independent.
         return o.specification.formattingOptions.asPercentage &&
                !o.specification.formattingOptions.decimalPlaces;
       }},
      {{"-T", "13a"}, [](O o) { return o.specification.tokenizer == Tokenizer::V13a; }},
      {{"--tokenizer", "character-by-character"},
       [](O o) { return o.specification.tokenizer == Tokenizer::CharacterByCharacter; }},
      {{"--brinoc-host", "https://h"}, [](O o) { return o.specification.brinocHost == "https://h"; }},
      {{"--token", "t0k"}, [](O o) { return o.specification.token == "t0k"; }},
      {{"--brinoc-git-annex-remote", "r"},
       [](O o) { return o.specification.brinocGitAnnexRemote == "r"; }},
      {{"--references", "refs.txt"}, [](O o) { return o.specification.references == "refs.txt"; }},
      {{"-B", "200"}, [](O o) { return o.specification.bootstrapSamples == 200; }},
      {{"--bootstrap", "1"}, [](O o) { return o.specification.bootstrapSamples == 1; }},
      {{"--in-header", "ih.tsv"}, [](O o) { return o.specification.inHeader == "ih.tsv"; }},
      {{"--out-header", "oh.tsv"}, [](O o) { return o.specification.outHeader == "oh.tsv"; }},
      {{"--show-preprocessed"}, [](O o) { return o.specification.showPreprocessed; }},
      {{"--min-frequency", "0"}, [](O o) { return o.blackBoxDebuggingOptions.minFrequency == 0; }},
      {{"--min-frequency", "-123456789012345678901234567890"},
       [](O o) {
         // Thirty digits do not fit a 64-bit integer. The value must come through exactly, so it
         // is compared as an arbitrary-precision number.
         return o.blackBoxDebuggingOptions.minFrequency == mpz_class("-123456789012345678901234567890");
       }},
      {{"--word-shapes"}, [](O o) { return o.blackBoxDebuggingOptions.wordShapes; }},
      {{"--bigrams"}, [](O o) { return o.blackBoxDebuggingOptions.bigrams; }},
      {{"--cartesian"}, [](O o) { return o.blackBoxDebuggingOptions.cartesian; }},
      {{"--min-cartesian-frequency", "5"},
       [](O o) { return o.blackBoxDebuggingOptions.minCartesianFrequency == mpz_class(5); }},
      {{"--numerical-features"}, [](O o) { return o.blackBoxDebuggingOptions.numericalFeatures; }},
      {{"--plot-graph", "g.png"}, [](O o) { return o.plotGraph == "g.png"; }},
      {{"--mark-worst-features"}, [](O o) { return o.markWorstFeatures; }},
  };
  for (const FieldCase& c : cases) {
    EXPECT_TRUE(c.holds(parsed(c.words))) << ::testing::PrintToString(c.words);
  }
}

// describe gives the command as text, followed by its argument if it has one, so one table can
// cover commands with and without data. A lone dash after "--diff=" is an ordinary value. The last
// row shows that a parse without a command option leaves the command unset.
TEST(OptionsParser, CommandOptionsSelectTheirCommand) {
  const std::pair<Words, std::string> cases[] = {
      {{"--init"}, "Init"},
      {{"-v"}, "PrintVersion"},
      {{"--version"}, "PrintVersion"},
      {{"-l"}, "LineByLine"},
      {{"--worst-features"}, "WorstFeatures"},
      {{"-d", "other.tsv"}, "Diff other.tsv"},
      {{"--diff=-"}, "Diff -"},
      {{"--most-worsening-features", "b.tsv"}, "MostWorseningFeatures b.tsv"},
      {{"-j"}, "JustTokenize"},
      {{"-S"}, "Submit"},
      {{"--validate"}, "Validate"},
      {{"--list-metrics"}, "ListMetrics"},
      {{"--oracle-item-based"}, "OracleItemBased"},
      {{"--train", "SimpleMixEnsemble"}, "TrainModel SimpleMixEnsemble"},
      {{"--infer", "model.yaml"}, "Infer model.yaml"},
      // -m is the metric option, never a command.
      {{"-m", "RMSE", "--version"}, "PrintVersion"},
      {{"-m", "RMSE"}, "none"},
  };
  for (const auto& [words, expected] : cases) {
    EXPECT_EQ(describe(parsed(words).specialCommand), expected) << ::testing::PrintToString(words);
  }
}

// Commands exclude each other, and so do the two sort options; the later one is refused. The
// message names the option as it was typed there: after "-o a.tsv" the second spelling
// "--out-file" is reported. In the cluster "-lw" the first letter is accepted and the error names
// "-w".
TEST(OptionsParser, RefusesRepeatsConflictsAndUnreadableValues) {
  // Two stages can refuse a number. 99999999999999999999 does not fit the integer type and cannot
  // be parsed, while 9223372036854775807 is read and then found to be above 400. The limit itself
  // is still accepted, as the field test shows with 400. Blanks, fractions and exponents are not
  // tolerated in whole numbers, so " 3", "3.5" and "1e3" fail in the first stage.
  const std::pair<Words, std::string> cases[] = {
      {{"--init", "--version"}, "Invalid option `--version'"},
      {{"-l", "-w"}, "Invalid option `-w'"},
      {{"-lw"}, "Invalid option `-w'"},
      {{"--diff", "a", "--diff", "b"}, "Invalid option `--diff'"},
      {{"--sort", "--reverse-sort"}, "Invalid option `--reverse-sort'"},
      {{"-o", "a.tsv", "--out-file", "b.tsv"}, "Invalid option `--out-file'"},
      {{"-%", "--show-as-percentage"}, "Invalid option `--show-as-percentage'"},
      {{"--alt-metric", "RMSE", "-a", "MAE"}, "Invalid option `-a'"},
      {{"--test"}, "Invalid option `--test'\n\nDid you mean this?\n    --test-name"},
      {{"evaluate"}, "Invalid argument `evaluate'"},
      {{"--precision"}, "The option `--precision' expects an argument."},
      {{"--precision", "three"}, "option --precision: cannot parse value `three'"},
      {{"-p", "three"}, "option -p: cannot parse value `three'"},
      {{"-p3.5"}, "option -p: cannot parse value `3.5'"},
      {{"--precision", " 3"}, "option --precision: cannot parse value ` 3'"},
      {{"--precision", "99999999999999999999"},
       "option --precision: cannot parse value `99999999999999999999'"},
      // More digits than are ever written are refused, not cut silently.
      {{"-p", "401"}, "option -p: the number of fractional digits must be at most 400, not `401'"},
      {{"--precision=9223372036854775807"},
       "option --precision: the number of fractional digits must be at most 400, not `9223372036854775807'"},
      // A word of the command line is shown with its control characters written out.
      {{"-p", "\x1b[2J\n"}, "option -p: cannot parse value `\\x1b[2J\\n'"},
      {{"--\x1b]0;x\x07"}, "Invalid option `--\\x1b]0;x\\x07'"},
      {{"--bootstrap", "many"}, "option --bootstrap: cannot parse value `many'"},
      {{"-B", "0"}, "option -B: the number of bootstrap samples must be at least 1, not `0'"},
      {{"--bootstrap", "-3"},
       "option --bootstrap: the number of bootstrap samples must be at least 1, not `-3'"},
      {{"--min-frequency", "1e3"}, "option --min-frequency: cannot parse value `1e3'"},
      {{"--min-cartesian-frequency", "-"}, "option --min-cartesian-frequency: cannot parse value `-'"},
      {{"-T", "13A"}, "option -T: cannot parse value `13A'"},
      {{"--tokenizer", "13ab"}, "option --tokenizer: cannot parse value `13ab'"},
      {{"--tokenizer", " "}, "option --tokenizer: cannot parse value ` '"},
      {{"--train", "simple"}, "option --train: cannot parse value `simple'"},
      {{"--alt-metric", "RMSE:lx"}, "option --alt-metric: cannot parse value `RMSE:lx'"},
      {{"-a", "RMSE:l "}, "option -a: cannot parse value `RMSE:l '"},
  };
  for (const auto& [words, message] : cases) {
    // The whole message is compared, including the suggestion lines that follow an unknown option
    // such as --test.
    EXPECT_EQ(errorOf(parseOptions(words)), message) << ::testing::PrintToString(words);
  }
}

// The long names of the help text's option list, which has a row for every option.
std::set<std::string> optionsInTheHelp() {
  const std::string help = kHelpText;
  // A row begins with exactly two blanks, then perhaps a short form and a comma, then the long
  // name, which is captured without its dashes. From "  -v,--version" comes "version", and \S also
  // admits the percent sign. The usage lines and wrapped help lines are indented further, so
  // options mentioned there are not taken for rows.
  const std::regex rowStart(R"(\n  (?:-\S,)?--([a-z-]+))");
  std::set<std::string> names;
  // The iterator keeps referring to the string and the expression, so both are named variables
  // that live until the loop ends.
  for (auto it = std::sregex_iterator(help.begin(), help.end(), rowStart); it != std::sregex_iterator();
       ++it) {
    names.insert((*it)[1]);
  }
  // Help has no row in the table that uses these names, so it would be left over there.
  names.erase("help");
  return names;
}

// A challenge's config.txt may set how an evaluation goes, but not run a command, talk to
// the platform or write a file.
TEST(OptionsParser, OnlyEvaluationOptionsMayStandInConfig) {
  // The second value tells whether the option may stand in config.txt. A row holds a single
  // option, with an argument where one is needed, so that the result can be tied to that option.
  const std::pair<Words, bool> cases[] = {
      {{"--init"}, false},
      {{"--version"}, false},
      {{"--line-by-line"}, false},
      {{"--worst-features"}, false},
      {{"--diff", "o.tsv"}, false},
      {{"--most-worsening-features", "o.tsv"}, false},
      {{"--just-tokenize"}, false},
      {{"--submit"}, false},
      {{"--validate"}, false},
      {{"--list-metrics"}, false},
      {{"--oracle-item-based"}, false},
      {{"--train", "SimpleMixEnsemble"}, false},
      {{"--infer", "model.yaml"}, false},
      {{"--brinoc-host", "h"}, false},
      {{"--token", "t"}, false},
      {{"--brinoc-git-annex-remote", "r"}, false},
      {{"--plot-graph", "g.png"}, false},
      {{"--sort"}, true},
      {{"--reverse-sort"}, true},
      {{"--filter", "f"}, true},
      {{"--out-directory", "o"}, true},
      {{"--expected-directory", "e"}, true},
      {{"--test-name", "dev-0"}, true},
      {{"--selector", "a"}, true},
      {{"--out-file", "o.tsv"}, true},
      {{"--alt-out-file", "a.tsv"}, true},
      {{"--expected-file", "e.tsv"}, true},
      {{"--input-file", "i.tsv"}, true},
      {{"--select-metric", "MAE"}, true},
      {{"--alt-metric", "MAE"}, true},
      {{"--metric", "MAE"}, true},
      {{"--precision", "2"}, true},
      {{"--show-as-percentage"}, true},
      {{"--tokenizer", "13a"}, true},
      {{"--references", "r.txt"}, true},
      {{"--bootstrap", "10"}, true},
      {{"--in-header", "h.tsv"}, true},
      {{"--out-header", "h.tsv"}, true},
      {{"--show-preprocessed"}, true},
      {{"--min-frequency", "2"}, true},
      {{"--word-shapes"}, true},
      {{"--bigrams"}, true},
      {{"--cartesian"}, true},
      {{"--min-cartesian-frequency", "2"}, true},
      {{"--numerical-features"}, true},
      {{"--mark-worst-features"}, true},
  };
  // Starts with the names from the help, and each row strikes out the one it covers. An option
  // that is added to the help but not to the table stays in the set and fails the last check.
  std::set<std::string> unseen = optionsInTheHelp();
  for (const auto& [words, mayStandInConfig] : cases) {
    const std::vector<TakenOption> taken = takenOptions(words);
    // Stops the test before front() is used on a list that might be empty. It also catches an
    // argument that was mistaken for an option of its own.
    ASSERT_EQ(taken.size(), 1u) << words.front();
    EXPECT_EQ(taken.front().mayStandInConfig, mayStandInConfig) << words.front();
    // longName has to come without dashes to match the names captured from the help.
    unseen.erase(taken.front().longName);
  }
  EXPECT_TRUE(unseen.empty()) << "options without a case: " << ::testing::PrintToString(unseen);
}

// An unreadable metric must not get in the way of a command that needs none, such as --version.
// The options therefore hold the text, and the error is thrown when the metric, the operations or
// the number of schemes is asked for.
TEST(OptionsParser, SchemeFailuresWaitUntilTheSchemesAreNeeded) {
  const VantuOptions unreadable = parsed({"--metric", "NOSUCHMETRIC", "--version"});
  EXPECT_EQ(describe(unreadable.specialCommand), "PrintVersion");
  // The number of schemes can be told without reading them, since this text has no braces to
  // unfold.
  ASSERT_EQ(unreadable.specification.metrics.size(), 1u);
  EXPECT_THROW(unreadable.specification.metrics.at(0).metric(), NoParse);

  const VantuOptions altUnreadable = parsed({"--alt-metric", "NOSUCHMETRIC"});
  // The alternative metric waits in the same way when its metric name is unknown.
  EXPECT_THROW(altUnreadable.specification.metrics.at(0).metric(), NoParse);

  const VantuOptions leftOver = parsed({"--metric", "RMSE:lx"});
  // The letter l is read as an operation and x is left over. The same text given to --alt-metric
  // is refused during the parse, as the table of errors shows, so the two options differ here.
  EXPECT_THROW(leftOver.specification.metrics.at(0).operations(), NoParse);

  // The number of selected schemes is known before any is looked for.
  const VantuOptions missing = parsed({"--metric", "RMSE", "--select-metric", "RMSE", "--select-metric", "NOPE"});
  // Two names were selected, which makes two entries even though one of them matches nothing. The
  // first can be used; the second throws when it is fetched.
  ASSERT_EQ(missing.specification.metrics.size(), 2u);
  EXPECT_EQ(showEvaluationScheme(missing.specification.metrics.at(0)), "RMSE");
  try {
    missing.specification.metrics.at(1);
    ADD_FAILURE() << "NOPE was found";
  } catch (const MetricNotFound& e) {
    // This is a different error from NoParse: the schemes could be read, but none has the name.
    EXPECT_STREQ(e.what(), "Cannot find metric named 'NOPE'");
  }

  // Selection reads the schemes in order up to the first one with the name.
  EXPECT_THROW(parsed({"--metric", "BOGUS", "--metric", "RMSE", "--select-metric", "RMSE"})
                   .specification.metrics.at(0),
               NoParse);
  // With RMSE in front the search ends before it reaches BOGUS, so the unreadable scheme does no
  // harm. In the reverse order above, BOGUS has to be read first and throws.
  EXPECT_EQ(schemeTexts(parsed({"--metric", "RMSE", "--metric", "BOGUS", "--select-metric", "RMSE"})),
            Words{"RMSE"});

  const VantuOptions unclosed = parsed({"--metric", "F{1,2"});
  // Braces decide how many schemes a text stands for: "F{1,2}" would give two. Without the closing
  // brace there is no number to return, so asking for the size already throws, while the parse
  // itself has succeeded.
  EXPECT_THROW(unclosed.specification.metrics.size(), UnclosedBraceError);
}

}  // namespace
}  // namespace vantu
