/*
 * Runs a table of patterns against names to fix the pattern language: a star stands for a run of
 * characters, possibly empty, and a bracketed group for one of its alternatives. Everything else
 * is literal and case-sensitive, and the whole name must match.
 */
#include "support/name_pattern.hpp"

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

TEST(NamePattern, MatchesWholeNamesWithRunsAndGroups) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"in.tsv", "in.tsv", true},
      {"in.tsv", "IN.tsv", false},
      {"in.tsv", "in.tsv.gz", false},
      {"in.tsv", "xin.tsv", false},
      {"in.tsv", "in-tsv", false},  // "." is literal
      {"dev-*", "dev-", true},
      {"dev-*", "dev-0", true},
      {"dev-*", "dev", false},
      {"dev-*", "Dev-0", false},
      {"dev-*", "my-dev-0", false},
      {"out*.tsv", "out.tsv", true},
      {"out*.tsv", "out-beam=5.tsv", true},
      {"out*.tsv", "outcome.tsv", true},
      {"out*.tsv", "out.tsv.tsv", true},
      {"out*.tsv", "out.txt", false},
      {"out*.tsv", "results.tsv", false},
      {"in.tsv(.gz|.xz|.bz2)", "in.tsv.gz", true},
      {"in.tsv(.gz|.xz|.bz2)", "in.tsv.bz2", true},
      {"in.tsv(.gz|.xz|.bz2)", "in.tsv", false},
      {"in.tsv(.gz|.xz|.bz2)", "in.tsv.zip", false},
      {"in.tsv(.gz|.xz|.bz2)", "in.tsv.gz.bak", false},
      {"out*.tsv(.gz|.xz|.bz2)", "out-epochs=3.tsv.gz", true},
      {"(a|ab)c", "abc", true},  // the first alternative fails, the second holds
      {"x(|y)", "x", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    // In "out.tsv.tsv" the star must take the first ".tsv" so that the literal one ends the name.
    // For "(a|ab)c" on "abc", choosing a leaves "bc", which fails, so ab has to be tried next.
    EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches) << c.pattern << " on " << c.name;
  }
}

}  // namespace
}  // namespace vantu::support
