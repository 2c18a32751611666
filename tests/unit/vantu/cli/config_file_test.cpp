/*
 * Checks how options from a challenge's config.txt are joined with those of the command line. The
 * text is cut into words, the file is located through the directories named on the command line,
 * and its words are placed before the arguments for a second parse. From that order follow the
 * results tested here: lists start with the config's values, a single-use option given in both
 * places is refused, and an option left open at the end of the config swallows the first argument.
 * Options that start commands or concern the platform are refused when the config gives them.
 */
#include "vantu/cli/config_file.hpp"

#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/vantu_exception.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/parsed_options.hpp"

namespace vantu {
namespace {

using testing::Words;
using testing::describe;
using testing::errorOf;
using testing::parsed;
using testing::schemeTexts;

TEST(ConfigWords, CutsAtWhiteSpaceNotPrecededByABackslash) {
  const std::pair<std::string, Words> cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"--metric RMSE\n--precision 4\n", {"--metric", "RMSE", "--precision", "4"}},
      {"a\\ b", {"a b"}},
      {"a\\\\ b", {"a\\\\", "b"}},
      {"a\\b", {"a\\b"}},
      {"x a\\", {"x", "a\\"}},
      {"a\\\nb", {"a\nb"}},
      {"a\\\r\nb", {"a\r", "b"}},
      {"'a b'", {"'a", "b'"}},
      {"\"#x\" y", {"\"#x\"", "y"}},
      {"a\u00A0b\u3000c\u2028d", {"a", "b", "c\u2028d"}},
      {"a\u0085b\u2029c\uFEFFd", {"a\u0085b\u2029c\uFEFFd"}},
      {"a\\\u00A0b", {"a\u00A0b"}},
      {"\uFEFF--version", {"\uFEFF--version"}},
  };
  for (const auto& [text, words] : cases) {
    EXPECT_EQ(configWords(text), words) << ::testing::PrintToString(text);
  }
  // The step below the words, seen by itself: the escaped blank arrives as a plain literal without
  // its backslash, the backslash before x is a literal of its own, and the tab becomes a
  // separator.
  EXPECT_EQ(tokenizeConfigText("a\\ \\x\t"),
            (std::vector<ConfigToken>{config::Literal{U'a'}, config::Literal{U' '},
                                      config::Literal{U'\\'}, config::Literal{U'x'},
                                      config::Separator{}}));
}

// The expected directory wins over the output directory, whose default "." serves when neither is
// given. A slash is added unless the directory ends in one, and an empty directory gives the bare
// file name instead of "/config.txt". The test name plays no part.
TEST(ConfigFilePath, PrefersTheExpectedDirectory) {
  struct Case {
    Words words;
    std::string path;
  };
  const Case cases[] = {
      {{}, "./config.txt"},
      {{"--out-directory", "out"}, "out/config.txt"},
      {{"--out-directory", "out/"}, "out/config.txt"},
      {{"--out-directory", "out", "--expected-directory", "challenge"}, "challenge/config.txt"},
      {{"--expected-directory", "/c/"}, "/c/config.txt"},
      {{"--expected-directory", ""}, "config.txt"},
      {{"--out-directory", ""}, "config.txt"},
      {{"--test-name", "dev-0"}, "./config.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(configFilePath(parsed(c.words)), c.path) << ::testing::PrintToString(c.words);
  }
}

// A scratch challenge directory, removed at the end of the test.
class WithConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes that run side by side apart. Clearing the
    // directory first removes what an aborted run with the same id may have left.
    root_ = std::filesystem::temp_directory_path() /
            ("config_file_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string dir(const std::string& name) const {
    std::filesystem::create_directories(root_ / name);
    return (root_ / name).string();
  }
  void writeConfig(const std::string& directory, const std::string& text) const {
    // Binary mode writes the bytes as given, which the tests with line ends and broken UTF-8 need.
    // The unnamed stream is closed at the end of the statement, so a parse that follows sees the
    // whole text.
    std::ofstream(std::filesystem::path(directory) / "config.txt", std::ios::binary) << text;
  }
  // Used where the parse should succeed. A failure is recorded and default options are returned,
  // so the test runs on and is still reported as failed.
  VantuOptions parsedWithConfig(const Words& words) const {
    OptionsParseResult result = parseOptionsWithConfig(true, words);
    if (auto* failure = std::get_if<support::ParseFailure>(&result)) {
      ADD_FAILURE() << failure->message();
      return {};
    }
    return std::get<VantuOptions>(result);
  }

  std::filesystem::path root_;
};

// The combined words begin with those of the file: --metric RMSE comes before --metric MAE, and
// a.tsv before b.tsv. The precision stands in the file alone and takes effect from there.
TEST_F(WithConfig, ConfigWordsComeBeforeTheArguments) {
  const std::string challenge = dir("challenge");
  writeConfig(challenge, "--metric RMSE\n--precision 4\n--alt-out-file a.tsv");
  const VantuOptions o = parsedWithConfig(
      {"--out-directory", challenge, "--metric", "MAE", "--alt-out-file", "b.tsv"});
  EXPECT_EQ(schemeTexts(o), (Words{"RMSE", "MAE"}));
  EXPECT_EQ(o.specification.formattingOptions.decimalPlaces, 4);
  EXPECT_EQ(o.specification.altOutFiles, (std::vector<std::string>{"a.tsv", "b.tsv"}));
}

TEST_F(WithConfig, TheLastConfigWordMayTakeTheFirstArgumentAsItsValue) {
  const std::string challenge = dir("challenge");
  writeConfig(challenge, "--metric RMSE --metric");
  const std::filesystem::path previous = std::filesystem::current_path();
  // No directory is named in the arguments, so the file looked for is ./config.txt and the working
  // directory has to be the challenge. It is put back before the first assertion, since a failed
  // ASSERT leaves the test at once.
  std::filesystem::current_path(challenge);
  const VantuOptions o = parsedWithConfig({"--version"});
  std::filesystem::current_path(previous);
  ASSERT_EQ(o.specification.metrics.size(), 2u);
  EXPECT_EQ(showEvaluationScheme(o.specification.metrics.at(0)), "RMSE");
  // The combined words are --metric RMSE --metric --version, so "--version" became the text of a
  // second metric. It cannot be read as one, which shows only when the metric is asked for, and no
  // command is set.
  EXPECT_THROW(o.specification.metrics.at(1).metric(), NoParse);
  EXPECT_FALSE(o.specialCommand);
}

// The arguments alone are fine, and so is the file. Joined, they hold --precision twice, and the
// second one, from the command line, is refused. With false as first argument the file is left out
// and the same words pass.
TEST_F(WithConfig, AnOptionInBothPlacesIsRefusedAtItsSecondOccurrence) {
  const std::string challenge = dir("challenge");
  writeConfig(challenge, "--precision 4");
  const Words words{"--out-directory", challenge, "--precision", "2"};
  EXPECT_EQ(errorOf(parseOptions(words)), "(parsed)");
  EXPECT_EQ(errorOf(parseOptionsWithConfig(true, words)), "Invalid option `--precision'");
  EXPECT_EQ(errorOf(parseOptionsWithConfig(false, words)), "(parsed)");
}

TEST_F(WithConfig, TheExpectedDirectoryIsSearchedAndNoSecondConfigIsRead) {
  const std::string expected = dir("expected");
  const std::string out = dir("out");
  const std::string elsewhere = dir("elsewhere");
  // The made-up options act as alarms: reading one of these files would end the parse with an
  // error that names the option.
  writeConfig(out, "--bogus-from-out");
  writeConfig(expected, "--metric MAE");
  writeConfig(elsewhere, "--bogus-from-elsewhere");
  EXPECT_EQ(schemeTexts(parsedWithConfig({"--out-directory", out, "--expected-directory", expected})),
            Words{"MAE"});

  // Directories named inside a config change the evaluation, not which config is read.
  writeConfig(out, "--expected-directory " + elsewhere);
  const VantuOptions o = parsedWithConfig({"--out-directory", out});
  EXPECT_EQ(o.specification.expectedDirectory, elsewhere);
  // Confirms that the alarm in this directory does go off when the command line itself names it,
  // so the silence above means the file was not read.
  EXPECT_EQ(errorOf(parseOptionsWithConfig(true, {"--expected-directory", elsewhere})),
            "Invalid option `--bogus-from-elsewhere'");
}

TEST_F(WithConfig, MissingEmptyOrDirectoryConfigsChangeNothing) {
  const std::string none = dir("none");
  const std::string empty = dir("empty");
  // White space alone gives no words, which has the same effect as having no file.
  writeConfig(empty, " \n\t");
  const std::string withDirectory = dir("with-directory");
  std::filesystem::create_directories(std::filesystem::path(withDirectory) / "config.txt");
  for (const std::string& directory : {none, empty, withDirectory}) {
    const VantuOptions o = parsedWithConfig({"--out-directory", directory, "-p", "1"});
    EXPECT_EQ(o.specification.formattingOptions.decimalPlaces, 1) << directory;
  }
}

// The words of the file are parsed like arguments, so -h inside it turns the whole result into a
// help request although the command line did not ask for help.
TEST_F(WithConfig, HelpOrBadWordsInsideTheConfigDecideTheResult) {
  const std::string helpful = dir("helpful");
  writeConfig(helpful, "--metric RMSE -h");
  const OptionsParseResult help = parseOptionsWithConfig(true, {"--out-directory", helpful});
  ASSERT_TRUE(std::holds_alternative<support::ParseFailure>(help));
  EXPECT_EQ(std::get<support::ParseFailure>(help).kind(), support::ParseFailure::Kind::HelpRequest);

  const std::string marked = dir("marked");
  // The byte order mark is not white space and is not stripped. It sticks to the first word, which
  // then does not begin with dashes and is taken for a stray argument.
  writeConfig(marked, "\xEF\xBB\xBF--metric RMSE");
  EXPECT_EQ(errorOf(parseOptionsWithConfig(true, {"--out-directory", marked})),
            "Invalid argument `\xEF\xBB\xBF--metric'");

  // A first parse that fails never looks for the config.
  EXPECT_EQ(errorOf(parseOptionsWithConfig(true, {"--out-directory", helpful, "stray"})),
            "Invalid argument `stray'");
}

// The byte FF cannot occur in UTF-8. The parse throws instead of returning a failure value, and
// the message has to contain the path of the file.
TEST_F(WithConfig, AConfigThatIsNotUtf8IsAnErrorNamingIt) {
  const std::string broken = dir("broken");
  writeConfig(broken, "--metric R\xFFMSE");
  try {
    parseOptionsWithConfig(true, {"--out-directory", broken});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(broken + "/config.txt"), std::string::npos) << e.what();
  }
}

// An option written in its short form is reported with the long name in brackets, and one without
// a short form by its long name alone. In "-%v" the two letters are separate options: the
// percentage is allowed, the version is not.
TEST_F(WithConfig, ConfigMayNotGiveCommandsOrPlatformSettings) {
  struct Case {
    std::string config;
    Words arguments;
    std::string refused;  // the option as named in the error
  } cases[] = {
      {"--submit", {}, "--submit"},
      {"--metric RMSE -S", {}, "-S (--submit)"},
      {"-p 3 -l", {}, "-l (--line-by-line)"},
      {"-%v", {}, "-v (--version)"},
      {"--init", {}, "--init"},
      {"--validate", {}, "--validate"},
      {"--train SimpleMixEnsemble", {}, "--train"},
      {"--infer model.yaml", {}, "--infer"},
      {"--diff other.tsv", {}, "--diff"},
      {"-w", {}, "-w (--worst-features)"},
      {"--most-worsening-features o.tsv", {}, "--most-worsening-features"},
      {"-j", {}, "-j (--just-tokenize)"},
      {"--list-metrics", {}, "--list-metrics"},
      {"--oracle-item-based", {}, "--oracle-item-based"},
      {"--brinoc-host=http://127.0.0.1:1", {}, "--brinoc-host"},
      {"--token secret", {}, "--token"},
      {"--brinoc-git-annex-remote r", {}, "--brinoc-git-annex-remote"},
      {"--plot-graph /tmp/elsewhere.png", {}, "--plot-graph"},
      // The option's value may come from the command line; the option is still refused.
      {"--metric MAE --diff", {"--version"}, "--diff"},
      // Refused before the combined words are parsed, so a later conflict does not hide it.
      {"--submit", {"--version"}, "--submit"},
  };
  const std::string challenge = dir("challenge");
  for (const Case& c : cases) {
    // Opening the file for writing empties it, so the rows can share one directory.
    writeConfig(challenge, c.config);
    Words words{"--out-directory", challenge};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    try {
      parseOptionsWithConfig(true, words);
      ADD_FAILURE() << c.config << ": accepted";
    } catch (const VantuException& e) {
      EXPECT_EQ(std::string(e.what()), "config.txt may set evaluation options only, but it gives " +
                                           c.refused + ": `" + challenge + "/config.txt`")
          << c.config;
    }
  }
}

// The check goes by options and not by the look of words. In the first file --submit is the value
// of --out-file, so it sets a file name and starts nothing.
TEST_F(WithConfig, CommandWordsThatAreNotConfigOptionsAreAccepted) {
  const std::string challenge = dir("challenge");
  // A value that looks like a command option is no option.
  writeConfig(challenge, "--out-file --submit --metric");
  // The order of arguments matters: --version comes right after the words of the file, where the
  // open --metric takes it. On the command line by itself it would be a command.
  VantuOptions o = parsedWithConfig({"--version", "--out-directory", challenge});
  EXPECT_EQ(o.specification.outFile, "--submit");
  EXPECT_EQ(describe(o.specialCommand), "none");  // --version is the value of --metric

  // Commands and platform settings on the command line stay allowed beside a config.
  writeConfig(challenge, "--metric MAE -p 2");
  o = parsedWithConfig({"--out-directory", challenge, "--submit", "--token", "t", "--plot-graph", "g.png"});
  EXPECT_EQ(describe(o.specialCommand), "Submit");
  EXPECT_EQ(o.specification.token, "t");
  EXPECT_EQ(o.plotGraph, "g.png");
}

}  // namespace
}  // namespace vantu
