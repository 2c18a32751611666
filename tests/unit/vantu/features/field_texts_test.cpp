/*
 * Checks how the text of a field is obtained and cut up: the text of a source item, the characters
 * that a reference pointer selects, and the distinct words of a text. Pointers are first tested
 * through resolveReferencePointer, which needs the table of references, and then through the
 * parser alone, which does not. Malformed pointers give no value, whereas well-formed ones that
 * reach past the text throw.
 */
#include "vantu/features/field_texts.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantu {
namespace {

using ::testing::ElementsAre;

TEST(FieldTexts, TextOfASourceItem) {
  EXPECT_EQ(sourceItemText(Got<ItemTarget>{RawItemTarget{"a\tb"}}), "a\tb");
  // Parsed fields are joined with tabs again, so both forms of the same line give the same text.
  EXPECT_EQ(sourceItemText(Got<ItemTarget>{PartiallyParsedItemTarget{{"a", "b"}}}), "a\tb");
  EXPECT_EQ(sourceItemText(Got<ItemTarget>{PartiallyParsedItemTarget{{"a"}}}), "a");
  EXPECT_EQ(sourceItemText(Got<ItemTarget>{PartiallyParsedItemTarget{{}}}), "");
  EXPECT_EQ(sourceItemText(Wrong{"bad"}), "");
  EXPECT_EQ(sourceItemText(Done{}), "");
}

// Reference 12 has positions 0 to 10 and reference 5 has positions 0 to 6, with the emoji at 5 and
// the exclamation mark at 6.
References helloWorld() {
  References references;
  references.texts.emplace(12, "hello world");
  references.texts.emplace(5, "Łódź \xF0\x9F\x98\x80!");  // code points, not bytes, count
  return references;
}

// Ranges include both ends and act as a set of positions: the result follows the order of the text
// and takes no character twice. So "4,0-1" gives positions 0, 1 and 4, "heo", and "1-3,2-4" gives
// positions 1 to 4, "ello".
TEST(FieldTexts, ReferencePointersSelectCharactersOfTheirReference) {
  const References references = helloWorld();
  const struct {
    const char* field;
    std::optional<std::string> resolved;
  } cases[] = {
      {"12 0-4", "hello"},
      {"12 6-10,0", "hworld"},
      {"12 4,0-1", "heo"},
      {"12 1-3,2-4", "ello"},
      {"012 0", "h"},
      {"12 3-1", ""},  // a reversed range selects nothing
      {"12 ", ""},
      {"12 9-3,4", "o"},
      {"5 1-2,5", "\xC3\xB3" "d" "\xF0\x9F\x98\x80"},
      {"5 99999999999999999999999-3", ""},  // reversed, however large
      {"7 0", std::nullopt},                // no such reference
      {"12", std::nullopt},
      {"12  0-4", std::nullopt},
      {"12 0-4 ", std::nullopt},
      {"12 0-4,", std::nullopt},
      {"12 0-", std::nullopt},
      {"x 0-4", std::nullopt},
      {"-12 0-4", std::nullopt},
      {"12 0 - 4", std::nullopt},
      {"+12 0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveReferencePointer(&references, c.field), c.resolved) << c.field;
  // Without a table of references even a well-formed pointer has no value.
  EXPECT_EQ(resolveReferencePointer(nullptr, "12 0-4"), std::nullopt);
}

TEST(FieldTexts, APointerPastTheEndOfItsReferenceIsAnError) {
  const References references = helloWorld();
  // Position 11 is the first one past reference 12. In the last pointer the reversed 3-1 selects
  // nothing, but 0-11 still throws.
  for (const char* field : {"12 11", "12 3-20", "12 0,40", "5 7", "12 99999999999999999999999", "12 3-1,0-11"}) {
    EXPECT_THROW(resolveReferencePointer(&references, field), ReferencePointerError) << field;
  }
  try {
    resolveReferencePointer(&references, "12 3-20");
    FAIL();
  } catch (const ReferencePointerError& error) {
    EXPECT_STREQ(error.what(),
                 "the reference pointer `12 3-20` points past the end of reference 12, whose text has 11 characters");
  }
  // The last position of each text is still valid.
  EXPECT_EQ(resolveReferencePointer(&references, "12 10"), "d");
  EXPECT_EQ(resolveReferencePointer(&references, "5 6"), "!");
}

// Sorting, merging and dropping reversed ranges are left to the resolving step; a single position
// n becomes the range n to n.
TEST(FieldTexts, PointerParserKeepsTheRangesAsWritten) {
  const std::optional<ReferencePointer> pointer = referencePointerParser("0007 4,1-2,9-3");
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->referenceNumber, 7);
  EXPECT_THAT(pointer->ranges, ElementsAre(PositionRange{4, 4}, PositionRange{1, 2}, PositionRange{9, 3}));
  // The number exceeds 64 bits, hence the mpz_class. The trailing space is required even when no
  // range follows.
  EXPECT_EQ(referencePointerParser("123456789012345678901234567890 ")->referenceNumber,
            mpz_class("123456789012345678901234567890"));
}

TEST(FieldTexts, WordsAreCutAtSpaceTabAndColonOnlyAndKeptOnce) {
  EXPECT_THAT(cutAtWordSeparators("a::b"), ElementsAre("a", "", "b"));
  EXPECT_THAT(cutAtWordSeparators(""), ElementsAre(""));
  EXPECT_THAT(cutAtWordSeparators(":a "), ElementsAre("", "a", ""));

  const struct {
    const char* text;
    std::vector<std::string_view> words;
  } cases[] = {
      {"key:value  key", {"key", "value"}},
      {"a, b", {"a,", "b"}},
      {"The the", {"The", "the"}},
      {"a b a c", {"a", "b", "c"}},
      {"x\ny", {"x\ny"}},
      {"a\xC2\xA0" "b", {"a\xC2\xA0" "b"}},  // a no-break space does not separate
      {" :\t", {}},
      {"", {}},
  };
  // The plain cut keeps empty pieces, as shown above, while fieldWords drops them along with
  // repeated words.
  for (const auto& c : cases) {
    std::string tokenized;
    EXPECT_EQ(fieldWords(std::nullopt, c.text, tokenized), c.words) << c.text;
  }
  // The words are string views, so the buffer for the tokenized text is declared outside the call
  // and outlives them.
  std::string tokenized;
  EXPECT_THAT(fieldWords(Tokenizer::V13a, "Hello, world, hello!", tokenized),
              ElementsAre("Hello", ",", "world", "hello", "!"));
}

TEST(FieldTexts, ManyWordsKeepTheirFirstOccurrences) {
  // The words w0 to w39 come round two and a half times, so exactly the first 40 must remain, in
  // their order.
  std::vector<std::string> words;
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    words.push_back("w" + std::to_string(i % 40));
    if (i < 40) expected.push_back(words.back());
  }
  keepFirstOccurrences(words);
  EXPECT_EQ(words, expected);
}

}  // namespace
}  // namespace vantu
