/*
 * Checks the path from feature texts such as exp:cat to a Filter and on to passesFilter, which
 * looks for those features among the words of a record. Records are built in memory, so no source
 * is opened. The header given to filterFromFeatureFilterTexts decides how input columns are named:
 * by number without one, by field name with one.
 */
#include "vantu/inputs/data_source.hpp"

#include <gtest/gtest.h>

namespace vantu {
namespace {

SourceItem<ItemTarget> raw(std::string text) { return Got<ItemTarget>{RawItemTarget{std::move(text)}}; }

TargetRecord record(std::string input, std::string expected, std::string output) {
  return TargetRecord{raw(std::move(input)), raw(std::move(expected)), raw(std::move(output))};
}

TEST(FilterFromFeatureFilterTexts, BuildsTheSetOfFeatureTexts) {
  EXPECT_TRUE(std::holds_alternative<NoFilter>(filterFromFeatureFilterTexts(std::nullopt, {})));
  // The closing bracket at the end of in[title]:x] is turned into an angle bracket as well, and
  // the repeated exp:a collapses in the set.
  Filter filter = filterFromFeatureFilterTexts(std::nullopt, {"in[2]:foo", "in[title]:x]", "exp:a", "exp:a"});
  const auto& byFeatures = std::get<FilterByFeatures>(filter);
  EXPECT_EQ(byFeatures.filterFeatures, (std::set<std::string>{"exp:a", "in<2>:foo", "in<title>:x>"}));
}

TEST(PassesFilter, RequiresEveryFeatureAsAWholeWord) {
  TabularHeader idText = TabularHeader::fromNames({"id", "text"});
  // A word counts up to its colon: dog:x gives out:dog, while a:b cannot satisfy exp:a:b. With the
  // header id, text, the form in[2] matches nothing and a third column has no name to match.
  struct Case {
    std::optional<TabularHeader> header;
    std::vector<std::string> features;
    TargetRecord line;
    bool passes;
  } cases[] = {
      {std::nullopt, {"exp:cat", "out:dog"}, record("", "a cat", "dog:x"), true},
      {std::nullopt, {"exp:cat", "out:dog"}, record("", "a cat", "cat"), false},
      {std::nullopt, {"exp:Cat"}, record("", "cat", ""), false},
      {std::nullopt, {"exp:ca"}, record("", "cat", ""), false},
      {std::nullopt, {"exp:a b"}, record("", "a b", ""), false},
      {std::nullopt, {"exp:a:b"}, record("", "a:b", ""), false},
      {std::nullopt, {"in[1]:foo"}, record("foo bar\tbaz", "", ""), true},
      {std::nullopt, {"in[2]:foo"}, record("foo bar\tbaz", "", ""), false},
      {std::nullopt, {"in[2]:baz"}, record("foo bar\tbaz", "", ""), true},
      {idText, {"in[id]:foo", "in[text]:baz"}, record("foo\tbaz", "", ""), true},
      {idText, {"in[2]:baz"}, record("foo\tbaz", "", ""), false},
      {idText, {"in[text]:third"}, record("a\tb\tthird", "", ""), false},
      {TabularHeader::fromNames({"a", "b", "c"}), {"in[c]:x"}, record("x\tx", "", ""), false},
  };
  for (const Case& c : cases) {
    Filter filter = filterFromFeatureFilterTexts(c.header, c.features);
    EXPECT_EQ(passesFilter(filter, c.line), c.passes) << c.features.front();
  }
}

TEST(PassesFilter, NoFilterPassesEverythingAndBrokenItemsGiveNoFeatures) {
  // The message of a Wrong item is not read as text, so cat here must not satisfy exp:cat.
  TargetRecord broken{Done{}, Wrong{"cat"}, raw("dog")};
  EXPECT_TRUE(passesFilter(NoFilter{}, broken));
  EXPECT_TRUE(passesFilter(filterFromFeatureFilterTexts(std::nullopt, {"out:dog"}), broken));
  EXPECT_FALSE(passesFilter(filterFromFeatureFilterTexts(std::nullopt, {"exp:cat"}), broken));
}

TEST(PassesFilter, SelectedArraysAreJoinedWithTabsAndKeepTheirQuotes) {
  // The blank inside the first element still separates words, which leaves one quote on each half.
  TargetRecord line{raw(""), Got<ItemTarget>{PartiallyParsedItemTarget{{"\"big cat\"", "\"dog\""}}}, raw("")};
  EXPECT_EQ(lineFeatures(std::nullopt, line),
            (std::set<std::string>{"exp:\"big", "exp:cat\"", "exp:\"dog\""}));
}

}  // namespace
}  // namespace vantu
