/*
 * Checks how an output file's name is split into a base name and key=value parameters. The first
 * tests take the whole way from a path or source to the parsed result, and the later ones take its
 * steps singly: guarding decimal points, reading the name, reading one pair and turning the pairs
 * into a map. Pairs keep their order and repeats until that last step, where a repeated key is
 * reduced to one value.
 */
#include "vantu/report/output_file_params.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantu {
namespace {

using Params = std::map<std::string, std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A dot between two digits can survive the cut at the first unguarded dot. In 1.2.3 only the first
// dot is guarded, so the cut leaves 1.2, while 1.10.2 keeps both dots. A stem that does not parse,
// such as out-x or "out-a=1," with its trailing comma, becomes the name as a whole, without
// parameters.
TEST(ParseParamsFromFilePath, DropsDirectoryAndExtensionsKeepingDecimalPoints) {
  struct Case {
    std::string path;
    std::string name;
    Params params;
  } cases[] = {
      {"dir/out-lr=0.5,n=10.tsv", "out", {{"lr", "0.5"}, {"n", "10"}}},
      {"out.tsv", "out", {}},
      {"out-x.tsv", "out-x", {}},
      {"a.b.c", "a", {}},
      {"run1.2.3-k=1.5.tsv", "run1.2", {}},
      {"1.2.3", "1.2", {}},
      {"out-lr=0.5.tsv.gz", "out", {{"lr", "0.5"}}},
      {"out-v=1.10.2.tsv", "out", {{"v", "1.10.2"}}},
      {"out-a=1.2.3.tsv", "out", {{"a", "1.2"}}},
      {"out-lr=0.5,x=a.b.tsv", "out", {{"lr", "0.5"}, {"x", "a"}}},
      {"out-a=1,a=2.tsv", "out", {{"a", "2"}}},
      {"out-lr=0.5", "out", {{"lr", "0"}}},  // without an extension ".5" is taken for one
      {"out-x=.5.tsv", "out", {{"x", ""}}},
      {"out-a=10.25.tsv", "out", {{"a", "10.25"}}},
      {"out-a=1.5e-3.tsv", "out", {{"a", "1.5e-3"}}},
      {".out-a=1.tsv", "", {}},
      {"dir.old/out-a=1.tsv", "out", {{"a", "1"}}},
      {"out-.tsv", "out", {}},
      {"out-a=1,.tsv", "out-a=1,", {}},
      {"x-y-z=1.tsv", "x", {{"y-z", "1"}}},
      {"out-b=2,a=1.tsv", "out", {{"a", "1"}, {"b", "2"}}},
      {"out-a=1\u20225.tsv", "out", {{"a", "1.5"}}},  // a guard character of the name itself
      {"out-a=\u0661.\u0662.tsv", "out", {{"a", "\u0661"}}},  // only ASCII digits guard
      {"dir\\out-a=1.tsv", "dir\\out", {{"a", "1"}}},
      {"dir/", "", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(parseParamsFromFilePath(c.path), (OutputFileParsed{c.name, c.params})) << c.path;
  }
}

TEST(ParseParamsFromSourceSpec, NamesOtherSourcesByTheirText) {
  EXPECT_EQ(parseParamsFromSourceSpec(FilePathSpec{"x/out-a=1.tsv"}),
            (OutputFileParsed{"out", {{"a", "1"}}}));
  // Standard input is named by a dash, and an address keeps its full text even when it ends like a
  // file name with parameters.
  EXPECT_EQ(parseParamsFromSourceSpec(Stdin{}), (OutputFileParsed{"-", {}}));
  EXPECT_EQ(parseParamsFromSourceSpec(Https{"https://h/out-a=1.tsv"}),
            (OutputFileParsed{"https://h/out-a=1.tsv", {}}));
  EXPECT_EQ(parseParamsFromSourceSpec(NoSource{}), (OutputFileParsed{}));
}

// Each match uses up its right-hand digit. In 1.2.3 the 2 is spent on the first dot, so the second
// stays bare; in 1.10.2 the 1 and the 0 serve one dot each.
TEST(DecimalPoints, GuardDigitDotDigitWithoutOverlap) {
  EXPECT_EQ(protectDecimalPoints("0.5"), "0\u20225");
  EXPECT_EQ(protectDecimalPoints("1.10.2"), "1\u202210\u20222");
  EXPECT_EQ(protectDecimalPoints("1.2.3"), "1\u20222.3");
  EXPECT_EQ(protectDecimalPoints("a.b .5 5."), "a.b .5 5.");
  EXPECT_EQ(restoreDecimalPoints("1\u20222\u2022"), "1.2.");
}

// The name ends at the first hyphen and must not be empty; later hyphens belong to keys or values.
// One malformed pair rejects the whole text. A key needs a character before trimming, so "out- =1"
// gives an empty key but "out-=1" gives nothing.
TEST(OutputFileNameParser, ReadsTheWholeNameOrNothing) {
  struct Case {
    std::string text;
    std::optional<ParsedOutputFileName> expected;
  } cases[] = {
      {"out-lr=0.5,epochs=10", ParsedOutputFileName{"out", {{"lr", "0.5"}, {"epochs", "10"}}}},
      {"out", std::nullopt},
      {"", std::nullopt},
      {"-lr=1", std::nullopt},
      {"out-", ParsedOutputFileName{"out", {}}},
      {"out-lr", std::nullopt},
      {"out-=1", std::nullopt},
      {"out-lr=", ParsedOutputFileName{"out", {{"lr", ""}}}},
      {"out-lr=1,", std::nullopt},
      {"out-a=1,,b=2", std::nullopt},
      {"out-,a=1", std::nullopt},
      {"out-a=1,b", std::nullopt},
      {"out-a=1,=2", std::nullopt},
      {"out-a=1=2", ParsedOutputFileName{"out", {{"a", "1=2"}}}},
      {"out-a-b=1", ParsedOutputFileName{"out", {{"a-b", "1"}}}},
      {"out--a=1", ParsedOutputFileName{"out", {{"-a", "1"}}}},
      {"out-x=1-2", ParsedOutputFileName{"out", {{"x", "1-2"}}}},
      {"out- a = b ,c=d", ParsedOutputFileName{"out", {{"a", "b"}, {"c", "d"}}}},
      {"out-\u00a0a\u3000=\u2028b", ParsedOutputFileName{"out", {{"a", "\u2028b"}}}},
      {"out- =1", ParsedOutputFileName{"out", {{"", "1"}}}},
      {" my model -a=1", ParsedOutputFileName{" my model ", {{"a", "1"}}}},
      {"a=b-c=d", ParsedOutputFileName{"a=b", {{"c", "d"}}}},
      {"out-a=1,b=2,a=3", ParsedOutputFileName{"out", {{"a", "1"}, {"b", "2"}, {"a", "3"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(outputFileNameParser(c.text), c.expected) << c.text;
}

TEST(ParameterPairParser, StopsAtTheNextCommaAndConsumesNothingOnFailure) {
  const auto pair = parameterPairParser("x-a = 1 ,b=2", 2);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->key, "a");
  EXPECT_EQ(pair->value, "1");
  // Index 8 is the comma itself, which is left unconsumed; the space before it is trimmed from the
  // value but lies before the end.
  EXPECT_EQ(pair->end, 8u);
  EXPECT_FALSE(parameterPairParser("x-a", 2));
  EXPECT_FALSE(parameterPairParser("x-", 2));
}

TEST(ParamsFromPairs, LastPairOfAKeyWins) {
  EXPECT_EQ(paramsFromPairs(Pairs{{"a", "1"}, {"b", "2"}, {"a", "3"}}), (Params{{"a", "3"}, {"b", "2"}}));
}

}  // namespace
}  // namespace vantu
