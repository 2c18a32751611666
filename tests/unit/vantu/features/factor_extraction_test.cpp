/*
 * Checks how the texts of an item become a list of factors, by rendering that list and comparing
 * it, order included, with the texts expected. The extractions are built by hand from an optional
 * tokenizer, the switches, a pointer to the references and an optional header. The tests go from
 * one plain field, through typed targets and tabbed inputs, to a whole record whose reference
 * pointer cannot be resolved.
 */
#include "vantu/features/factor_extraction.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vantu/features/text_forms.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using Texts = std::vector<std::string>;

Texts texts(const std::vector<PeggedFactor>& factors) {
  Texts rendered;
  for (const PeggedFactor& factor : factors) rendered.push_back(renderPeggedFactor(factor));
  return rendered;
}

BlackBoxDebuggingOptions switches(bool shapes, bool bigrams, bool numerical) {
  BlackBoxDebuggingOptions options;
  options.wordShapes = shapes;
  options.bigrams = bigrams;
  options.numericalFeatures = numerical;
  return options;
}

// Uses a plain namespace with no tokenizer, references or header, so the result depends on the
// switches and the text alone.
Texts fieldFactorTexts(const BlackBoxDebuggingOptions& options, const std::string& text) {
  return texts(fieldTextFactors(FactorExtraction{std::nullopt, options, nullptr, std::nullopt},
                                FeatureNamespace{"out"}, text));
}

TEST(FactorExtraction, FieldFactorsOfEveryKindInTheirOrder) {
  // Words and shapes are listed once each, and bigrams join neighbours in those lists, not in the
  // text: `a b a c` gives a, b, c and so a++b and b++c, but no b++a. Shapes pair with shapes and
  // words with words. The numerical factor comes last and holds the number when the whole field
  // reads as one, otherwise the length after `#`: `1,5` gives #3.
  const struct {
    BlackBoxDebuggingOptions options;
    std::string text;
    Texts factors;
  } cases[] = {
      {switches(true, true, true), "the cat the dog",
       {"out:the", "out:cat", "out:dog", "out:SHAPE:a+", "out:the++cat", "out:cat++dog", "out:=#15"}},
      {switches(false, false, false), "the cat the dog", {"out:the", "out:cat", "out:dog"}},
      {switches(true, false, false), "Hello World 42", {"out:Hello", "out:World", "out:42", "out:SHAPE:Aa+",
                                                         "out:SHAPE:99"}},
      {switches(false, true, false), "a b a c", {"out:a", "out:b", "out:c", "out:a++b", "out:b++c"}},
      {switches(true, true, false), "Hello world",
       {"out:Hello", "out:world", "out:SHAPE:Aa+", "out:SHAPE:a+", "out:Hello++world",
        "out:SHAPE:Aa+++SHAPE:a+"}},
      {switches(false, true, false), "x x x", {"out:x"}},
      {switches(false, false, true), "3.5", {"out:3.5", "out:=3.5"}},
      {switches(false, false, true), "  7 ", {"out:7", "out:=7.0"}},
      {switches(false, false, true), "( -2 )", {"out:(", "out:-2", "out:)", "out:=-2.0"}},
      {switches(false, false, true), "0x10", {"out:0x10", "out:=16.0"}},
      {switches(false, false, true), "1,5", {"out:1,5", "out:=#3"}},
      {switches(false, false, true), "", {"out:=#0"}},
      {switches(true, true, false), "", {}},
      {switches(false, false, true), "Łódź", {"out:Łódź", "out:=#4"}},  // code points, not bytes
      {switches(false, false, false), "a\xFF" "b", {"out:a\xEF\xBF\xBD" "b"}},  // a bad byte reads as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(fieldFactorTexts(c.options, c.text), c.factors) << c.text;
}

TEST(FactorExtraction, ItemFactorsRunExpectedThenInputColumnsThenOutput) {
  const FactorExtraction plain{std::nullopt, switches(false, false, true), nullptr, std::nullopt};
  // The empty middle column keeps its number and yields just its length factor, so `b` stays
  // in<3>.
  EXPECT_EQ(texts(itemFactors(plain, Got<ItemTarget>{RawItemTarget{"a\t\tb"}}, Got<ItemTarget>{RawItemTarget{"x"}},
                              Got<ItemTarget>{RawItemTarget{"y z"}})),
            (Texts{"exp:x", "exp:=#1", "in<1>:a", "in<1>:=#1", "in<2>:=#0", "in<3>:b", "in<3>:=#1", "out:y", "out:z",
                   "out:=#3"}));
  // Neither the message in Wrong nor Done supplies any text: both count as an empty field, which
  // yields =#0 and no words.
  EXPECT_EQ(texts(itemFactors(plain, Got<ItemTarget>{PartiallyParsedItemTarget{{"a", "b"}}}, Wrong{"bad"}, Done{})),
            (Texts{"exp:=#0", "in<1>:a", "in<1>:=#1", "in<2>:b", "in<2>:=#1", "out:=#0"}));

  const FactorExtraction words{std::nullopt, BlackBoxDebuggingOptions{}, nullptr, std::nullopt};
  const FactorExtraction oneName{std::nullopt, BlackBoxDebuggingOptions{}, nullptr,
                                 TabularHeader::fromNames({"left"})};
  const FactorExtraction threeNames{std::nullopt, BlackBoxDebuggingOptions{}, nullptr,
                                    TabularHeader::fromNames({"l", "r", "unused"})};
  const FactorExtraction sameName{std::nullopt, BlackBoxDebuggingOptions{}, nullptr,
                                  TabularHeader::fromNames({"t", "t"})};
  EXPECT_EQ(texts(tabbedInputFactors(words, "in", "a\tb")), (Texts{"in<1>:a", "in<2>:b"}));
  // A column without a name gives no factors; in the next case the surplus name gives none either.
  EXPECT_EQ(texts(tabbedInputFactors(oneName, "in", "a\tb")), Texts{"in<left>:a"});
  EXPECT_EQ(texts(tabbedInputFactors(threeNames, "in", "a\tb")), (Texts{"in<l>:a", "in<r>:b"}));
  EXPECT_EQ(texts(tabbedInputFactors(sameName, "in", "a\ta")), (Texts{"in<t>:a", "in<t>:a"}));
  EXPECT_EQ(texts(tabbedInputFactors(FactorExtraction{std::nullopt, switches(false, false, true), nullptr,
                                                      TabularHeader::fromNames({"only"})},
                                     "in", "")),
            Texts{"in<only>:=#0"});
}

TEST(FactorExtraction, TokenizerAndReferencesShapeTheWords) {
  References references;
  references.texts.emplace(12, "hello world");
  const FactorExtraction extraction{Tokenizer::V13a, switches(false, false, true), &references, std::nullopt};
  std::vector<PeggedFactor> factors;
  // Each column is resolved as a pointer of its own, and the end position is included: 0-4 of
  // `hello world` is `hello`. Lengths come from the resolved text before tokenizing, so `Hi,
  // there` gives #9 though its comma becomes a separate word.
  appendItemTextFactors(extraction, "12 0-4\tplain", "12 6-10", "Hi, there", factors);
  EXPECT_EQ(texts(factors), (Texts{"exp:world", "exp:=#5", "in<1>:hello", "in<1>:=#5", "in<2>:plain", "in<2>:=#5",
                                   "out:Hi", "out:,", "out:there", "out:=#9"}));
}

TEST(FactorExtraction, APointerPastItsReferenceNamesTheLine) {
  References references;
  references.texts.emplace(12, "hello world");
  const FactorExtraction extraction{std::nullopt, BlackBoxDebuggingOptions{}, &references, std::nullopt};
  std::vector<PeggedFactor> factors;
  // The reference has positions 0 to 10, so 20 lies past its end; 7 is the line number the message
  // must repeat.
  const LineRecordView record{"in", "12 3-20", "out", 7, 0.0};
  try {
    appendRecordFactors(extraction, record, factors);
    // Without this, a call that throws nothing would let the test pass, since the check sits in
    // the handler.
    FAIL();
  } catch (const VantuException& error) {
    EXPECT_STREQ(error.what(),
                 "Line 7: the reference pointer `12 3-20` points past the end of reference 12, whose text has 11 "
                 "characters");
  }
}

}  // namespace
}  // namespace vantu
