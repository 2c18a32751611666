/*
 * Runs parseArguments over short lists of words and one shared set of options, then checks which
 * values reached the readers, the messages, the accepted options and the rendered help. Recorder
 * supplies the options, and their readers append to its list, so the order of parsing can be read
 * from it afterwards. A parse ends in a ParseSuccess or a ParseFailure; the latter also carries
 * help requests, told from errors by kind and exit code. Each case has a Recorder of its own, so
 * no calls carry over from the case before.
 */
#include "support/option_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantu::support {
namespace {

// A small parser that records every value it reads, as "name=value".
struct Recorder {
  // Holds accepted values only, in the order in which the readers got them.
  std::vector<std::string> calls;

  // The reader keeps a pointer to this Recorder, so the Recorder must stay in place for as long as
  // the description is in use; the name is copied into it. Returning nullopt accepts the value,
  // returning a string rejects it with that text.
  OptionReader record(std::string name) {
    return [this, name](const std::string& value) -> std::optional<std::string> {
      calls.push_back(name + "=" + value);
      return std::nullopt;
    };
  }
  // Rejects an empty value or one with other characters, and records nothing then. The '-' is let
  // through so that "-5" can show that a word looking like an option is still taken as a value.
  OptionReader digitsOnly(std::string name) {
    return [this, name](const std::string& value) -> std::optional<std::string> {
      if (value.empty() || value.find_first_not_of("0123456789-") != std::string::npos) {
        // Only the end of the message: the parser puts the option in front as it was written,
        // giving "option --beta: cannot parse value `x'" or "option -b: ..." for the short form.
        return cannotParseValue(value);
      }
      calls.push_back(name + "=" + value);
      return std::nullopt;
    };
  }

  // The tests depend on the order here: acceptedOptions names options by their index, with alpha
  // as 0 and two as 4, and the help text and the suggestions list them in this order. Options
  // without a metavariable take no value, and the two that share group 7 exclude each other. The
  // help option is not declared, yet the parser answers to it.
  ParserDescription description() {
    return ParserDescription{
        .header = "tool - a small tool for trying the option parser out on a few options of every kind",
        .programDescription = "Try the parser",
        .options =
            {
                {.longName = "alpha", .shortName = 'a', .help = "Set alpha", .read = record("alpha")},
                {.longName = "beta", .shortName = 'b', .metavariable = "NUMBER",
                 .help = "A number read as digits", .read = digitsOnly("beta")},
                {.longName = "gamma", .metavariable = "G", .help = "Repeatable value",
                 .shownDefault = "\"g\"", .repeatable = true, .read = record("gamma")},
                {.longName = "one", .shortName = 'x', .help = "First alternative", .group = 7,
                 .read = record("one")},
                {.longName = "two", .shortName = 'y', .help = "Second alternative", .group = 7,
                 .read = record("two")},
                {.longName = "a-rather-long-option-name", .metavariable = "VALUE",
                 .help = "An option whose names do not fit in the first column, so that its "
                         "help begins on a line of its own",
                 .read = record("long")},
            },
        .failureExitCode = 1,
        .width = 80};
  }
};

struct MatchCase {
  std::vector<std::string> words;
  std::vector<std::string> calls;
};

TEST(OptionParser, MatchesEveryWayOfWritingOptionsAndValues) {
  // A flag reaches its reader with an empty value, hence "alpha=". A lone "--" is accepted and
  // reads nothing.
  const MatchCase cases[] = {
      {{}, {}},
      {{"--beta", "3"}, {"beta=3"}},
      {{"--beta=3"}, {"beta=3"}},
      {{"-b3"}, {"beta=3"}},
      {{"-b", "3"}, {"beta=3"}},
      // The next word is the value whatever it looks like.
      {{"--beta", "-5"}, {"beta=-5"}},
      {{"--gamma", "--alpha"}, {"gamma=--alpha"}},
      // Only the first "=" separates the value.
      {{"--gamma=a=b"}, {"gamma=a=b"}},
      {{"--gamma="}, {"gamma="}},
      // Clustered short flags; a short option with a value takes the rest of the cluster.
      {{"-ax"}, {"alpha=", "one="}},
      {{"-ab12"}, {"alpha=", "beta=12"}},
      {{"-ab", "12"}, {"alpha=", "beta=12"}},
      // Repeatable options keep every value in order.
      {{"--gamma", "p", "--alpha", "--gamma", "q", "--gamma", "p"},
       {"gamma=p", "alpha=", "gamma=q", "gamma=p"}},
      {{"--two", "--beta", "1"}, {"two=", "beta=1"}},
      {{"--"}, {}},
  };
  for (const MatchCase& c : cases) {
    Recorder recorder;
    const ParseOutcome outcome = parseArguments(recorder.description(), c.words);
    // The streamed message is evaluated only when the assertion fails, so std::get is not tried on
    // a success.
    ASSERT_TRUE(std::holds_alternative<ParseSuccess>(outcome))
        << ::testing::PrintToString(c.words) << ": " << std::get<ParseFailure>(outcome).message();
    EXPECT_EQ(recorder.calls, c.calls) << ::testing::PrintToString(c.words);
  }
}

// The words and the whole message expected, suggestions included.
struct ErrorCase {
  std::vector<std::string> words;
  std::string message;
};

// An option that is not repeatable closes after its first use, and a second use gets the same
// message as an unknown name, whichever form was used: "--beta=1" closes -b as well. After "--"
// even "--alpha" is a plain argument, which these options do not take. An unknown letter is
// reported with the rest of its cluster, so "-aq7" accepts -a and names -q7.
TEST(OptionParser, ReportsTheFirstProblemOfTheWords) {
  const ErrorCase cases[] = {
      {{"stray"}, "Invalid argument `stray'"},
      {{"-"}, "Invalid argument `-'"},
      {{"--", "--alpha"}, "Invalid argument `--alpha'"},
      {{"--alpha", "--alpha"}, "Invalid option `--alpha'"},
      {{"-a", "--alpha=on"}, "Invalid option `--alpha=on'"},
      {{"--alpha=on"}, "Invalid option `--alpha=on'"},
      {{"-aa"}, "Invalid option `-a'"},
      {{"--beta=1", "-b2"}, "Invalid option `-b'"},
      // Alternatives close each other.
      {{"--one", "--two"}, "Invalid option `--two'"},
      {{"-yx"}, "Invalid option `-x'"},
      {{"-q"}, "Invalid option `-q'"},
      {{"-aq7"}, "Invalid option `-q7'"},
      {{"--beta"}, "The option `--beta' expects an argument."},
      {{"-ab"}, "The option `-b' expects an argument."},
      {{"--beta", "x"}, "option --beta: cannot parse value `x'"},
      {{"--beta=x"}, "option --beta: cannot parse value `x'"},
      {{"-bx"}, "option -b: cannot parse value `x'"},
      {{"--beta", ""}, "option --beta: cannot parse value `'"},
      {{"--beta", "x", "stray"}, "option --beta: cannot parse value `x'"},
      // Abbreviations are not accepted; close names are suggested.
      {{"--alph"}, "Invalid option `--alph'\n\nDid you mean this?\n    --alpha"},
      {{"--bta=4"}, "Invalid option `--bta=4'\n\nDid you mean this?\n    --beta"},
      {{"--a-rather"}, "Invalid option `--a-rather'\n\nDid you mean this?\n    --a-rather-long-option-name"},
      {{"-gamma"}, "Invalid option `-gamma'\n\nDid you mean this?\n    --gamma"},
      {{"--toe"}, "Invalid option `--toe'\n\nDid you mean one of these?\n    --one\n    --two"},
      {{"--hepl"}, "Invalid option `--hepl'\n\nDid you mean this?\n    --help"},
      {{"--zzzzzz"}, "Invalid option `--zzzzzz'"},
  };
  for (const ErrorCase& c : cases) {
    Recorder recorder;
    const ParseOutcome outcome = parseArguments(recorder.description(), c.words);
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(outcome)) << ::testing::PrintToString(c.words);
    const ParseFailure& failure = std::get<ParseFailure>(outcome);
    // A help request would also arrive as a ParseFailure, so the kind has to be checked besides
    // the type.
    EXPECT_EQ(failure.kind(), ParseFailure::Kind::Error) << ::testing::PrintToString(c.words);
    EXPECT_EQ(failure.exitCode(), 1);
    EXPECT_EQ(failure.message(), c.message) << ::testing::PrintToString(c.words);
  }
}

// Words are handled from left to right, and the help option ends the parse at once: the "--bogus"
// or "stray" after it is not reported, and -h also works inside the cluster "-ah".
TEST(OptionParser, AnswersTheHelpOptionWhenItIsReached) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"-ah"}, {"--alpha", "--help", "--bogus"}, {"--help", "stray"}}) {
    Recorder recorder;
    const ParseOutcome outcome = parseArguments(recorder.description(), words);
    ASSERT_TRUE(std::holds_alternative<ParseFailure>(outcome)) << ::testing::PrintToString(words);
    EXPECT_EQ(std::get<ParseFailure>(outcome).kind(), ParseFailure::Kind::HelpRequest);
    // A help request exits with 0, not with the failureExitCode of the description.
    EXPECT_EQ(std::get<ParseFailure>(outcome).exitCode(), 0);
  }
  Recorder recorder;
  // With the order turned round, the unknown option is met first and the error wins.
  const ParseOutcome errorFirst = parseArguments(recorder.description(), {"--bogus", "--help"});
  EXPECT_EQ(std::get<ParseFailure>(errorFirst).kind(), ParseFailure::Kind::Error);
}

TEST(OptionParser, TellsWhichWordsNamedTheAcceptedOptions) {
  // Each match holds the index of the option in the description, the index of its word and the
  // name as written, without its value. Words that are values count too: in the first row "3" is
  // word 1, so both flags of "-ax" are at word 2.
  struct Case {
    std::vector<std::string> words;
    std::vector<OptionMatch> accepted;
  } cases[] = {
      {{"--beta", "3", "-ax", "--gamma=g"},
       {{1, 0, "--beta"}, {0, 2, "-a"}, {3, 2, "-x"}, {2, 3, "--gamma"}}},
      {{"-b3", "--gamma", "--one"}, {{1, 0, "-b"}, {2, 1, "--gamma"}}},
      // Up to the first problem only: an error or a help request.
      {{"--alpha", "--beta", "x", "--one"}, {{0, 0, "--alpha"}}},
      {{"-a", "-h", "--one"}, {{0, 0, "-a"}}},
      {{"--one", "--two"}, {{3, 0, "--one"}}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    // An option whose value was rejected is not among the accepted ones: "--beta" with "x" leaves
    // only --alpha. In the second row "--one" is the value of --gamma, so it is no match of its
    // own.
    EXPECT_EQ(acceptedOptions(recorder.description(), c.words), c.accepted)
        << ::testing::PrintToString(c.words);
  }
}

// Lines are wrapped to the width of 80 given in the description. The further usage lines are
// indented by the length of "Usage: tool ", alternatives share one pair of brackets, and the line
// for the help option comes first.
TEST(OptionParser, RendersTheHelpText) {
  Recorder recorder;
  const ParseOutcome outcome = parseArguments(recorder.description(), {"--help"});
  EXPECT_EQ(std::get<ParseFailure>(outcome).render("tool"),
            "tool - a small tool for trying the option parser out on a few options of every\n"
            "kind\n"
            "\n"
            "Usage: tool [-a|--alpha] [-b|--beta NUMBER] [--gamma G] [-x|--one | -y|--two]\n"
            "            [--a-rather-long-option-name VALUE]\n"
            "\n"
            "  Try the parser\n"
            "\n"
            "Available options:\n"
            "  -h,--help               Show this help text\n"
            "  -a,--alpha              Set alpha\n"
            "  -b,--beta NUMBER        A number read as digits\n"
            "  --gamma G               Repeatable value (default: \"g\")\n"
            "  -x,--one                First alternative\n"
            "  -y,--two                Second alternative\n"
            "  --a-rather-long-option-name VALUE\n"
            "                          An option whose names do not fit in the first column,\n"
            "                          so that its help begins on a line of its own");
}

// An error is rendered as its message followed by the usage, without the header and the list of
// options. The indent follows the program name: "Usage: t " takes 9 columns, so the second usage
// line starts after 9 spaces.
TEST(OptionParser, RendersAnErrorWithTheUsageOfTheProgramAsInvoked) {
  Recorder recorder;
  const ParseOutcome outcome = parseArguments(recorder.description(), {"--alph"});
  EXPECT_EQ(std::get<ParseFailure>(outcome).render("t"),
            "Invalid option `--alph'\n"
            "\n"
            "Did you mean this?\n"
            "    --alpha\n"
            "\n"
            "Usage: t [-a|--alpha] [-b|--beta NUMBER] [--gamma G] [-x|--one | -y|--two]\n"
            "         [--a-rather-long-option-name VALUE]\n"
            "\n"
            "  Try the parser");
}

}  // namespace
}  // namespace vantu::support
