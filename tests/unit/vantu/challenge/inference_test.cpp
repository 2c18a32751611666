/*
 * Checks how ModelMixer builds one output line from the matching lines of several outputs. Each
 * rule names an output and a pattern; all matches of the pattern in that output's line are
 * concatenated, and the rules' texts are joined with blanks. The helper `mixed` builds model and
 * mixer anew for each case, so cases share no state.
 */
#include "vantu/challenge/inference.hpp"

#include <gtest/gtest.h>

namespace vantu {
namespace {

SimpleMixEnsembleModel modelOf(const std::vector<std::pair<std::string, std::string>>& rules) {
  SimpleMixEnsembleModel model;
  for (const auto& [pattern, out] : rules) model.simpleMixEnsembleRules.push_back({compileRulePattern(pattern), out});
  return model;
}

// `lines[i]` is the line of the output `names[i]`. The text starts as "<" to show that
// appendMixedLine adds to the string and does not overwrite it.
std::string mixed(const std::vector<std::pair<std::string, std::string>>& rules,
                  const std::vector<std::string>& names, const std::vector<std::string>& lines) {
  const ModelMixer mixer(modelOf(rules), names, "test-A");
  std::string out = "<";
  mixer.appendMixedLine(lines, out);
  return out;
}

TEST(Inference, ConcatenatesTheWholeMatchesOfEachRuleAndJoinsRulesWithBlanks) {
  const std::vector<std::string> names = {"out-a.tsv", "out-b.tsv"};
  // In the first case [0-9]+ finds 1 and 22 in a1b22c, giving 122. A rule without a match still
  // keeps its place: a, nothing, b gives "a", two blanks, "b". A group does not narrow the result,
  // so x([0-9]) yields x1 and x2 whole.
  struct Case {
    std::vector<std::pair<std::string, std::string>> rules;
    std::vector<std::string> lines;
    std::string line;
  } cases[] = {
      {{{"[0-9]+", "out-a.tsv"}}, {"a1b22c", ""}, "<122"},
      {{{"x([0-9])", "out-b.tsv"}}, {"", "x1 x2"}, "<x1x2"},
      {{{"a", "out-a.tsv"}, {"z", "out-a.tsv"}, {"b", "out-b.tsv"}}, {"a", "b"}, "<a  b"},
      {{}, {"a", "b"}, "<"},
      {{{"\t.", "out-a.tsv"}}, {"1\t2\t3\r", ""}, "<\t2\t3"},
      // Empty matches end the search instead of repeating it.
      {{{"x*", "out-a.tsv"}, {"", "out-b.tsv"}, {"(?=a)", "out-b.tsv"}}, {"axxbx", "aaa"}, "<xxx  "},
      // A match that ends inside a multi-byte character gives U+FFFD.
      {{{".", "out-a.tsv"}}, {"\xC5\x82", ""}, "<\xEF\xBF\xBD\xEF\xBF\xBD"},
      // The next search starts after the furthest group, also one in a look-ahead.
      {{{"a(?=(bc))", "out-a.tsv"}}, {"abcabc a", ""}, "<aa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mixed(c.rules, names, c.lines), c.line) << ::testing::PrintToString(c.lines);
  }
}

// Two outputs are called out-a.tsv, and the line of the second, a2, is used. A rule for a name
// that is not in the list is an error that names the output and the test.
TEST(Inference, RulesFindTheirOutputByNameTheLaterOfTwoEqualNames) {
  EXPECT_EQ(mixed({{".+", "out-a.tsv"}}, {"out-b.tsv", "out-a.tsv", "out-a.tsv"}, {"b", "a1", "a2"}), "<a2");
  try {
    mixed({{".+", "out-c.tsv"}}, {"out-a.tsv"}, {"a"});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "The model has a rule for the output `out-c.tsv`, which is not among the outputs in `test-A`");
  }
}

}  // namespace
}  // namespace vantu
