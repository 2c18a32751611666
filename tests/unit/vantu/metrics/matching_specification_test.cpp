/*
 * Checks how an obtained label is scored against an expected one under a matching specification, a
 * nested value with ExactMatch or FuzzyMatch at its core and CutLabel, SmartMatch or Harden around
 * it. Wrappers act from the outside in on the labels, and Harden then acts on the inner score. The
 * tests also cover the label helpers and the conversion to and from the mirrored S types.
 */
#include "vantu/metrics/matching_specification.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/utf8.hpp"

namespace vantu {
namespace {

// These helpers take and return the common MatchingSpecification type, so their calls nest to any
// depth; each moves the inner specification into its wrapper.
MatchingSpecification cut(MatchingSpecification inner) { return CutLabel{std::move(inner)}; }
MatchingSpecification smart(MatchingSpecification inner) { return SmartMatch{std::move(inner)}; }
MatchingSpecification harden(MatchingSpecification inner) { return Harden{std::move(inner)}; }

struct ScoreCase {
  const char* description;
  MatchingSpecification spec;
  std::string expected;
  std::string obtained;
  double score;
};

TEST(LabelMatchScore, ScoresEveryKindOfSpecification) {
  // The fuzzy score is 1 minus the edit distance over the obtained length, and never below 0.
  // "gumbo" and "gambol" are 2 edits apart, which gives 1 - 2/6 one way and 1 - 2/5 = 0.6 the
  // other. In cut(smart(...)) the "n" of "n=13" is gone before letters are sought, so the match is
  // exact and scores 0 instead of 0.5.
  const ScoreCase cases[] = {
      {"exact, equal", ExactMatch{}, "cat", "cat", 1.0},
      {"exact, case counts", ExactMatch{}, "cat", "Cat", 0.0},
      {"exact, trailing blank counts", ExactMatch{}, "cat", "cat ", 0.0},
      {"exact, two empty labels", ExactMatch{}, "", "", 1.0},
      {"fuzzy divides by obtained length", FuzzyMatch{}, "gumbo", "gambol", 1.0 - 2.0 / 6.0},
      {"fuzzy, swapped", FuzzyMatch{}, "gambol", "gumbo", 0.6},
      {"fuzzy, one edit in five", FuzzyMatch{}, "colour", "color", 0.8},
      {"fuzzy never negative", FuzzyMatch{}, "abcdef", "x", 0.0},
      {"fuzzy, empty obtained", FuzzyMatch{}, "abc", "", 0.0},
      {"fuzzy, both empty", FuzzyMatch{}, "", "", 0.0},
      {"fuzzy counts code points", FuzzyMatch{}, "\u00e9", "e", 0.0},
      {"fuzzy, two-byte characters", FuzzyMatch{}, "\u00e9t\u00e9", "\u00e9t\u00e8",
       1.0 - 1.0 / 3.0},
      {"fuzzy, astral character has length 1", FuzzyMatch{}, "\U0001F600a", "\U0001F600", 0.0},
      {"harden reaches exactly 0.8", harden(FuzzyMatch{}), "colour", "color", 1.0},
      {"harden below threshold", harden(FuzzyMatch{}), "gumbo", "gambol", 0.0},
      {"smart without a letter is exact", smart(FuzzyMatch{}), "12", "13", 0.0},
      {"smart with a letter uses inner", smart(FuzzyMatch{}), "123", "12a", 1.0 - 1.0 / 3.0},
      {"smart looks at obtained only", smart(FuzzyMatch{}), "abc", "123", 0.0},
      {"cut then exact", cut(ExactMatch{}), "gender=female", "sex=female", 1.0},
      {"cut to two empty labels, exact", cut(ExactMatch{}), "x=", "y=", 1.0},
      {"cut to two empty labels, fuzzy", cut(FuzzyMatch{}), "x=", "y=", 0.0},
      {"smart inside cut sees cut label", cut(smart(FuzzyMatch{})), "n=12", "n=13", 0.0},
      {"cut, smart, fuzzy", cut(smart(FuzzyMatch{})), "c=blue", "c=blu", 1.0 - 1.0 / 3.0},
      {"harden over harden", harden(harden(FuzzyMatch{})), "gumbo", "gambol", 0.0},
  };
  for (const ScoreCase& c : cases) {
    EXPECT_EQ(labelMatchScore(c.spec, c.expected, c.obtained), c.score) << c.description;
    // The same case runs through the code point overload, which must give exactly the same score
    // as the UTF-8 one.
    EXPECT_EQ(labelMatchScore(c.spec, support::decodeUtf8Lenient(c.expected),
                              support::decodeUtf8Lenient(c.obtained)),
              c.score)
        << c.description << " (code points)";
  }
}

TEST(CutAfterEquals, KeepsWhatFollowsTheFirstEquals) {
  // A label without an equals sign stays whole, while "x=" becomes empty.
  const std::pair<std::string, std::string> cases[] = {
      {"gender=female", "female"},
      {"a=b=c", "b=c"},
      {"abc", "abc"},
      {"x=", ""},
      {"=y", "y"},
      {"", ""},
  };
  for (const auto& [label, cut] : cases) EXPECT_EQ(cutAfterEquals(label), cut) << label;
}

TEST(ContainsLetter, AcceptsOnlyLetterCategories) {
  // One letter is enough, with or without case, as the Chinese character shows. Digits of other
  // scripts, fractions and a combining mark on its own do not count.
  const std::pair<std::string, bool> cases[] = {
      {"\u00df", true}, {"\u00e9", true}, {"\u4e2d", true},  {"x1", true},
      {"\u02b0", true},  // modifier letter
      {"", false},      {"123", false},   {"\u00bd", false}, {"\u0663", false},
      {"-", false},     {" ", false},     {"\u0301", false},  // combining mark
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(containsLetter(label), expected) << label;
}

TEST(MatchingSpecificationMirror, PromotionAndDemotionAreInverses) {
  const MatchingSpecification specs[] = {
      ExactMatch{},
      FuzzyMatch{},
      harden(cut(smart(FuzzyMatch{}))),
      cut(harden(ExactMatch{})),
      smart(smart(ExactMatch{})),
  };
  for (const MatchingSpecification& spec : specs) {
    EXPECT_EQ(demoteMatchingSpecification(promoteMatchingSpecification(spec)), spec);
  }
  // The round trip alone would still pass if both directions confused the same two kinds, so
  // promotion is also compared with values written out by hand.
  EXPECT_EQ(promoteMatchingSpecification(ExactMatch{}), SMatchingSpecification(SExactMatch{}));
  EXPECT_EQ(promoteMatchingSpecification(FuzzyMatch{}), SMatchingSpecification(SFuzzyMatch{}));
  const SMatchingSpecification nested =
      SHarden{SMatchingSpecification(SCutLabel{SMatchingSpecification(SFuzzyMatch{})})};
  EXPECT_EQ(promoteMatchingSpecification(harden(cut(FuzzyMatch{}))), nested);
  // The two differ only in the innermost match, so the comparison has to reach through every
  // wrapper.
  EXPECT_NE(promoteMatchingSpecification(harden(cut(ExactMatch{}))), nested);
}

}  // namespace
}  // namespace vantu
