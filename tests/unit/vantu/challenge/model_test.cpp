/*
 * Checks the YAML form of an ensemble model and the reading of its type name. renderModel writes
 * the rules as a list of regex and out pairs; support::parseYaml and modelFromValue take the text
 * back to a model or to a ModelValueFailure. readModelFile does the same from a path and throws a
 * ModelFileError that names the file.
 */
#include "vantu/challenge/model.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/yaml.hpp"

namespace vantu {
namespace {

SimpleMixEnsembleModel modelOf(const std::vector<std::pair<std::string, std::string>>& rules) {
  SimpleMixEnsembleModel model;
  for (const auto& [pattern, out] : rules) {
    model.simpleMixEnsembleRules.push_back({compileRulePattern(pattern), out});
  }
  return model;
}

// Rules are compared by their pattern text, so that a whole model can be checked with a plain
// vector comparison.
std::vector<std::pair<std::string, std::string>> rulesOf(const SimpleMixEnsembleModel& model) {
  std::vector<std::pair<std::string, std::string>> rules;
  for (const auto& rule : model.simpleMixEnsembleRules) rules.emplace_back(rule.ruleRegex.pattern(), rule.ruleOut);
  return rules;
}

// The failure text of a model file's text, or "" when it reads.
std::string failureOf(const std::string& yaml) {
  // modelFromValue returns a variant holding either the model or the failure, so a bad model is
  // not signalled by an exception.
  auto model = modelFromValue(support::parseYaml(yaml));
  if (const auto* failure = std::get_if<ModelValueFailure>(&model)) return failure->text();
  return "";
}

// Values that YAML could read as something other than a string must be quoted: yes and Off as
// booleans, 12, 0x1F and 1e5 as numbers, ~, null and the empty text as null. [0-9]+ is quoted
// because "[" would open a list. A backslash needs no quotes, so ł\s stays plain.
TEST(ModelFile, WritesRulesAndReadsThemBack) {
  const std::vector<std::pair<std::string, std::string>> rules = {
      {"a+", "out-a.tsv"}, {"[0-9]+", "yes"}, {"Off", ""}, {"12", "0x1F"}, {"~", "1e5"}, {"ł\\s", "null"},
  };
  const std::string text = renderModel(modelOf(rules));
  EXPECT_EQ(text,
            "- regex: a+\n  out: out-a.tsv\n"
            "- regex: '[0-9]+'\n  out: 'yes'\n"
            "- regex: 'Off'\n  out: ''\n"
            "- regex: '12'\n  out: '0x1F'\n"
            "- regex: '~'\n  out: '1e5'\n"
            "- regex: ł\\s\n  out: 'null'\n");
  auto read = modelFromValue(support::parseYaml(text));
  // Asserted rather than expected, because the std::get below would throw on a failure value.
  ASSERT_TRUE(std::holds_alternative<SimpleMixEnsembleModel>(read));
  EXPECT_EQ(rulesOf(std::get<SimpleMixEnsembleModel>(read)), rules);
  // A model without rules is written as an explicit empty list, which the next test shows to be
  // readable.
  EXPECT_EQ(renderModel(SimpleMixEnsembleModel{}), "[]\n");
}

TEST(ModelFile, ReadingFailuresNameThePlaceButNotTheRule) {
  // The order of keys does not matter and an unknown key such as comment is ignored. Failures give
  // the key but not the rule's position: a bad third item is still reported at `$`. An unquoted
  // true is a Boolean and refused, a quoted one is a String and accepted. For the pattern `a(` the
  // offset 2 is the end of the pattern.
  struct Case {
    std::string yaml, failure;
  } cases[] = {
      {"[{regex: a, out: b}, {out: b, regex: a, comment: c}]", ""},
      {"[]", ""},
      {"{rules: []}", "Error in $: expected SimpleMixEnsembleModel, encountered Object"},
      {"[[a]]", "Error in $: expected SimpleMixEnsembleModelRule, encountered Array"},
      {"[{regex: a, out: b}, {regex: a, out: b}, 7]",
       "Error in $: expected SimpleMixEnsembleModelRule, encountered Number"},
      {"[{}]", "Error in $: key \"regex\" not present"},
      {"[{regex: a}]", "Error in $: key \"out\" not present"},
      {"[{regex: 5, out: b}]", "Error in $.regex: expected String, encountered Number"},
      {"[{regex: a, out: true}]", "Error in $.out: expected String, encountered Boolean"},
      {"[{regex: a, out: ~}]", "Error in $.out: expected String, encountered Null"},
      {"[{regex: a, out: }]", "Error in $.out: expected String, encountered Null"},
      {"[{regex: a, out: 'true'}]", ""},
      {"[{regex: 'a(', out: b}]", "Error in $.regex: cannot compile `a(`: missing closing parenthesis at offset 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(failureOf(c.yaml), c.failure);
  }
}

TEST(ModelFile, FileErrorsNameThePath) {
  // The process number in the name keeps test processes that run at the same time out of each
  // other's directory.
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / ("vantu_model_" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const std::string bad = (directory / "bad.yaml").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read. Its "[" stands in column 10 and is never closed, which gives both positions
  // in the expected message.
  std::ofstream(bad) << "- regex: [a\n";
  struct Case {
    std::string path, message;
  } cases[] = {
      {(directory / "none.yaml").string(), "Yaml file not found: " + (directory / "none.yaml").string()},
      {bad, "Invalid model file `" + bad +
                "`: line 2, column 1: did not find expected ',' or ']' (while parsing a flow sequence at line 1, "
                "column 10)"},
      {directory.string(), "Cannot read the model file `" + directory.string() + "`: Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      readModelFile(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ModelFileError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  std::filesystem::remove_all(directory);
}

// Blanks may come before the name or a parenthesis, and before a closing parenthesis, but not at
// the very end of the text. Parentheses may be nested and must balance, and the case of the
// letters counts.
TEST(ModelType, ReadsTheNameAloneInParentheses) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"SimpleMixEnsemble", true},       {" SimpleMixEnsemble", true},   {"(SimpleMixEnsemble)", true},
      {" ( (SimpleMixEnsemble ) )", true}, {"simplemixensemble", false}, {"SimpleMixEnsemble ", false},
      {"SimpleMixEnsembleModel", false}, {"(SimpleMixEnsemble", false}, {"(SimpleMixEnsemble))", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readSimpleMixEnsembleName(c.text).has_value(), c.accepted) << "`" << c.text << "`";
  }
}

}  // namespace
}  // namespace vantu
