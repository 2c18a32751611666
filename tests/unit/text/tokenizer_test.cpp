/*
 * Checks text tokenization through tables of input and expected output, one row per rule or edge
 * case. The tests start with how tokenizer names are read, go on to the general tokenize entry,
 * then take each of the four tokenizers in turn, and end with trimming, words and TAB-separated
 * fields. Plain input and output tables go through one shared helper, while tests that also need a
 * tokenizer or an optional result declare their own row type. The later groups build on the
 * earlier ones: words are cut from tokenized text, and fields are tokenized one by one and put
 * back between their TABs.
 */
#include "text/tokenizer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantu {
namespace {

// One table row: the text given to a function and the exact text it must return, spaces included.
struct Case {
  std::string input;
  std::string expected;
};

// Takes a plain function pointer, so only functions with exactly this signature fit; a capturing
// lambda does not convert to it. A tokenizer that has to be chosen at run time goes through
// tokenize in its own loop instead.
void expectTokenizes(std::string (*tokenizer)(std::string_view), const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a mismatch, so one run reports all the wrong rows. They
    // would all be reported at this same line, which is why the input is added to the message.
    EXPECT_EQ(tokenizer(c.input), c.expected) << "input: \"" << c.input << "\"";
  }
}

// Kept by hand: a new enumerator is not picked up here by itself, and the empty-text check in
// DispatchesToTheChosenTokenizer would pass without having tried it.
constexpr Tokenizer kAllTokenizers[] = {Tokenizer::Minimalistic, Tokenizer::V13a, Tokenizer::V14International,
                                        Tokenizer::CharacterByCharacter};

// ---- names ----

TEST(ReadTokenizerName, ReadsANameAtTheStartAndKeepsTheRest) {
  // The text to read, and the tokenizer with the unread rest, or nullopt where no name stands at
  // the start.
  struct NameCase {
    std::string text;
    std::optional<std::pair<Tokenizer, std::string>> reading;
  };
  // The outer braces of a reading fill the optional, the inner ones the pair. No word boundary is
  // needed after a name: "13ab" reads as 13a and leaves "b". Case counts, leading spaces are not
  // skipped, and a cut name such as "v1" gives nothing. The four names begin with different
  // characters, so a text can never start with two of them.
  const NameCase cases[] = {
      {"minimalistic", {{Tokenizer::Minimalistic, ""}}},
      {"13a", {{Tokenizer::V13a, ""}}},
      {"v14", {{Tokenizer::V14International, ""}}},
      {"character-by-character", {{Tokenizer::CharacterByCharacter, ""}}},
      {"v14x", {{Tokenizer::V14International, "x"}}},
      {"13ab", {{Tokenizer::V13a, "b"}}},
      {"13a13a", {{Tokenizer::V13a, "13a"}}},
      {"v14 ", {{Tokenizer::V14International, " "}}},
      {"", std::nullopt},
      {" v14", std::nullopt},
      {"Minimalistic", std::nullopt},
      {"V14", std::nullopt},
      {"13A", std::nullopt},
      {"v13a", std::nullopt},
      {"Character-By-Character", std::nullopt},
      {"m", std::nullopt},
      {"13", std::nullopt},
      {"v1", std::nullopt},
      {"character-by-characte", std::nullopt},
  };
  for (const NameCase& c : cases) {
    // The reader's result compares as a list of readings: an empty list stands for failure, a list
    // of one for success. For "13a13a" the list must hold just the first name with "13a" left
    // over, not a second entry for the repeated name.
    std::vector<std::pair<Tokenizer, std::string>> expected;
    if (c.reading) expected.push_back(*c.reading);
    EXPECT_EQ(readTokenizerName(c.text), expected) << "text: \"" << c.text << "\"";
  }
}

// Stricter than readTokenizerName: "v14x" is a reading with the rest "x" there, but here anything
// left over makes the whole value invalid.
TEST(TokenizerFromOptionValue, AcceptsOnlyAWholeName) {
  EXPECT_EQ(tokenizerFromOptionValue("minimalistic"), Tokenizer::Minimalistic);
  EXPECT_EQ(tokenizerFromOptionValue("13a"), Tokenizer::V13a);
  EXPECT_EQ(tokenizerFromOptionValue("v14"), Tokenizer::V14International);
  EXPECT_EQ(tokenizerFromOptionValue("character-by-character"), Tokenizer::CharacterByCharacter);
  // Covers both ways to fail: a good name with something around it, such as "v14 " or "13a13a",
  // and no name at all, such as "", "13" or "V14".
  for (const char* rejected : {"v14 ", " v14", "v14x", "13a13a", "minimalisticx", "", "13", "V14"}) {
    EXPECT_EQ(tokenizerFromOptionValue(rejected), std::nullopt) << "value: \"" << rejected << "\"";
  }
}

// ---- the tokenize entry ----

TEST(Tokenize, WithoutATokenizerReturnsTheTextByteForByte) {
  // Spaces at the ends, a TAB and bytes that are not UTF-8 must all survive. The last text would
  // come back with U+FFFD in it if the path without a tokenizer decoded and encoded again.
  for (const std::string text : {"  a\tb,c.  ", "", "a\xFF\xC3"}) {
    EXPECT_EQ(tokenize(std::nullopt, text), text);
  }
}

TEST(Tokenize, DispatchesToTheChosenTokenizer) {
  // Chosen so that the four tokenizers disagree, otherwise a wrong dispatch could go unnoticed.
  // Minimalistic keeps "Don't" and "$!" whole, 13a splits only "$ !", v14 also splits "Don ' t",
  // and character-by-character cuts between all the letters.
  const std::string text = "Don't stop, 3.5 $!";
  EXPECT_EQ(tokenize(Tokenizer::Minimalistic, text), tokenizeMinimalistic(text));
  EXPECT_EQ(tokenize(Tokenizer::V13a, text), tokenizeV13a(text));
  EXPECT_EQ(tokenize(Tokenizer::V14International, text), tokenizeV14International(text));
  EXPECT_EQ(tokenize(Tokenizer::CharacterByCharacter, text), tokenizeCharacterByCharacter(text));
  // Empty text must stay empty for each of them, with no space or low line left over from the work
  // on the edges.
  for (Tokenizer tokenizer : kAllTokenizers) EXPECT_EQ(tokenize(tokenizer, ""), "");
}

TEST(Tokenize, InvalidUtf8BecomesReplacementCharacters) {
  struct InvalidCase {
    Tokenizer tokenizer;
    std::string input;
    std::string expected;
  };
  // U+FFFD is a symbol (So): only v14 and character-by-character set it apart.
  const InvalidCase cases[] = {
      {Tokenizer::Minimalistic, "a\xFF" "b", "a\uFFFDb"},
      {Tokenizer::V13a, "a\xFF" "b", "a\uFFFDb"},
      {Tokenizer::V14International, "a\xFF" "b", "a \uFFFD b"},
      {Tokenizer::CharacterByCharacter, "a\xFF" "b", "a \uFFFD b"},
      // A sequence cut short at the end: one U+FFFD per byte.
      {Tokenizer::Minimalistic, "x\xE3\x80", "x \uFFFD\uFFFD"},
      {Tokenizer::V13a, "x\xE3\x80", "x\uFFFD\uFFFD"},
      {Tokenizer::V14International, "x\xE3\x80", "x \uFFFD \uFFFD"},
      {Tokenizer::CharacterByCharacter, "x\xE3\x80", "x \uFFFD \uFFFD"},
  };
  for (const InvalidCase& c : cases) {
    EXPECT_EQ(tokenize(c.tokenizer, c.input), c.expected) << "input: \"" << c.input << "\"";
  }
}

// ---- minimalistic ----

TEST(Minimalistic, SplitsLeadingAndTrailingPunctuationOffEachChunk) {
  // Each chunk between spaces gives at most three pieces: the leading run of punctuation, the core
  // and the trailing run. A run stays in one piece, so "(hello)," ends in ")," and not in ") ,".
  // In "U.S.A." only the last period is trailing, the others lie inside the core. A chunk such as
  // "..." has no core and comes back unchanged.
  expectTokenizes(tokenizeMinimalistic, {
                                            {"Hello, world!", "Hello , world !"},
                                            {"(hello)", "( hello )"},
                                            {"(hello),", "( hello ),"},
                                            {"U.S.A.", "U.S.A ."},
                                            {"--x--", "-- x --"},
                                            {"...", "..."},
                                            {"x++", "x ++"},
                                            {"&x", "& x"},
                                            {"#1", "# 1"},
                                            {"50%", "50 %"},
                                            {"$5", "$ 5"},
                                        });
}

TEST(Minimalistic, KeepsPunctuationBetweenWordCharacters) {
  for (const char* word : {"don't", "e-mail", "x--y", "a_b", "3.14", "1,000.5", "na\u00EFve"}) {
    EXPECT_EQ(tokenizeMinimalistic(word), word);
  }
}

TEST(Minimalistic, TreatsNonAsciiLettersAsPunctuation) {
  expectTokenizes(tokenizeMinimalistic, {
                                            {"za\u017C\u00F3\u0142\u0107", "za \u017C\u00F3\u0142\u0107"},
                                            {"\u017C\u00F3\u0142w", "\u017C\u00F3\u0142 w"},
                                            {"za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144",
                                             "za \u017C\u00F3\u0142\u0107 g\u0119\u015Bl \u0105 ja \u017A\u0144"},
                                            {"\u00ABZa\u017C\u00F3\u0142\u0107\u00BB",
                                             "\u00AB Za \u017C\u00F3\u0142\u0107\u00BB"},
                                            {"\u65E5\u672C\u8A9E", "\u65E5\u672C\u8A9E"},
                                            {"abc\u65E5\u672C\u8A9Edef", "abc\u65E5\u672C\u8A9Edef"},
                                        });
}

TEST(Minimalistic, CollapsesAsciiSpacesAndTrimsTheWideSet) {
  // Two sets of white space are at work. The ASCII one cuts the text into chunks, and a run of it,
  // such as "\r\n", becomes one space. The wider one, with U+00A0 and U+3000, matters only at the
  // ends of the text, so two U+00A0 alone leave nothing.
  expectTokenizes(tokenizeMinimalistic, {
                                            {"", ""},
                                            {"   ", ""},
                                            {"\t", ""},
                                            {"\u00A0\u00A0", ""},
                                            {"a\tb", "a b"},
                                            {"a  b", "a b"},
                                            {"a\r\nb", "a b"},
                                            {"  a b ", "a b"},
                                            {"  a \t\t b  ", "a b"},
                                            // Not \s: one chunk inside, trimmed at the ends.
                                            {"a\u00A0b", "a\u00A0b"},
                                            {"a\u3000b", "a\u3000b"},
                                            {"\u00A0" "a", "a"},
                                            {"a\u00A0", "a"},
                                        });
}

// ---- 13a ----

TEST(V13a, SeparatesPeriodsAndCommasUnlessBetweenDigits) {
  expectTokenizes(tokenizeV13a, {
                                    {"1,000.5", "1,000.5"},
                                    {"3.14", "3.14"},
                                    {"2.5.1", "2.5.1"},
                                    {"1,2,3", "1,2,3"},
                                    {"1,000.5 dollars", "1,000.5 dollars"},
                                    {"a.b.c", "a . b . c"},
                                    {"U.S.A.", "U . S . A ."},
                                    {"end.", "end ."},
                                    {"a,b", "a , b"},
                                    {"a.5", "a . 5"},
                                    {"5.a", "5 . a"},
                                    {"a,1", "a , 1"},
                                    {"1,a", "1 , a"},
                                    // The space put around the text is the non-digit at the edges.
                                    {"1.", "1 ."},
                                    {".5", ". 5"},
                                    {".", "."},
                                    {",", ","},
                                    {"a..", "a . ."},
                                    {"...a", ". . . a"},
                                    {"a..b", "a . . b"},
                                    {"1..2", "1 . . 2"},
                                    {"a.,b", "a . , b"},
                                    {"a,,b", "a , , b"},
                                    {"1.5.a", "1.5 . a"},
                                    {"1..", "1 . ."},
                                    // The comma was group 2 of the previous match, so it stays on the 5.
                                    {"a.,5", "a . ,5"},
                                    {"caf\u00E9.", "caf\u00E9 ."},
                                    {"\u0663.\u0664", "\u0663 . \u0664"},
                                });
}

TEST(V13a, SeparatesAHyphenOnlyAfterAnAsciiDigit) {
  // What decides is the character just before the hyphen in the text; what follows does not
  // matter, as "3-a" and "5-" show. In "1--2" the second hyphen follows a hyphen and so stays on
  // the 2, and in "1.-2" the hyphen follows a period. The en dash and the minus sign are not
  // hyphens for this rule, and U+0663 is not a digit for it.
  expectTokenizes(tokenizeV13a, {
                                    {"1-2", "1 - 2"},
                                    {"1-2-3", "1 - 2 - 3"},
                                    {"12-3", "12 - 3"},
                                    {"5-", "5 -"},
                                    {"1--2", "1 - -2"},
                                    {"3-a", "3 - a"},
                                    {"1.5-2", "1.5 - 2"},
                                    {"2-3-", "2 - 3 -"},
                                    {"1.-2", "1 . -2"},
                                    {"-5", "-5"},
                                    {"x-y", "x-y"},
                                    {"x-3", "x-3"},
                                    {"co-operate", "co-operate"},
                                    {"1\u20132", "1\u20132"},
                                    {"1\u22122", "1\u22122"},
                                    {"\u0663-1", "\u0663-1"},
                                });
}

TEST(V13a, SeparatesTheAsciiPunctuationClass) {
  // These marks are split one by one wherever they stand, so "?!" gives two tokens where the
  // minimalistic tokenizer would keep one run. The low line belongs to the class, the apostrophe
  // does not. The period in "(1.5)" is still left to the digit rule, and quotation marks, dashes
  // and the ellipsis outside ASCII stay attached.
  expectTokenizes(tokenizeV13a, {
                                    {"Hello, world!", "Hello , world !"},
                                    {"(a)", "( a )"},
                                    {"(1.5)", "( 1.5 )"},
                                    {"50%", "50 %"},
                                    {"$5", "$ 5"},
                                    {"$5.00", "$ 5.00"},
                                    {"a/b", "a / b"},
                                    {"a_b", "a _ b"},
                                    {"[1]", "[ 1 ]"},
                                    {"?!", "? !"},
                                    {"a=1&b=2", "a = 1 & b = 2"},
                                    {"x.y/z", "x . y / z"},
                                    {"\"a\"", "\" a \""},
                                    {"don't", "don't"},
                                    {"a'b", "a'b"},
                                    {"\u00ABa\u00BB", "\u00ABa\u00BB"},
                                    {"a\u2014b", "a\u2014b"},
                                    {"a\u2026", "a\u2026"},
                                });
}

// The order of the replacements shows in the doubly escaped rows. &quot; is resolved before &amp;,
// and &amp; before &lt; and &gt;. So "&amp;lt;" first becomes "&lt;" and then "<", while
// "&amp;quot;" becomes "&quot;" too late to be resolved, and its marks are split as punctuation.
// Numeric references such as "&#39;" are not resolved at all.
TEST(V13a, ResolvesEntitiesAndLineBreaksInOrder) {
  // A hyphen right before a line feed is removed with it, before the hyphen rule could see it:
  // "1-\n2" gives "12" and not "1 - 2". In "a-\r\nb" the carriage return stands between the two,
  // so nothing is joined and the line break turns into a space. "<skipped>" vanishes without
  // leaving a space, which joins "x" and "y".
  expectTokenizes(tokenizeV13a, {
                                    {"a&quot;b", "a \" b"},
                                    {"&amp;lt;", "<"},
                                    {"a&amp;lt;b", "a < b"},
                                    {"&lt;&amp;gt;", "< >"},
                                    {"a &lt;b&gt; c", "a < b > c"},
                                    {"&amp;quot;", "& quot ;"},
                                    {"&amp;amp;", "& amp ;"},
                                    {"&#39;", "& # 39 ;"},
                                    {"x<skipped>y", "xy"},
                                    {"<skipped>", ""},
                                    {"a <skipped> b", "a b"},
                                    {"a\nb", "a b"},
                                    {"exam-\nple", "example"},
                                    {"1-\n2", "12"},
                                    {"a -\nb", "a b"},
                                    {"a-\r\nb", "a- b"},
                                });
}

TEST(V13a, CollapsesAsciiSpacesAndTrimsTheWideSet) {
  // U+00A0 inside the text is an ordinary character that is no digit. So the period between two of
  // them is set apart with plain spaces, and both U+00A0 stay next to those spaces.
  expectTokenizes(tokenizeV13a, {
                                    {"", ""},
                                    {"   ", ""},
                                    {"a", "a"},
                                    {"a\tb", "a b"},
                                    {"a\u00A0b", "a\u00A0b"},
                                    {"\u00A0" "a\u00A0", "a"},
                                    {"a\u00A0.\u00A0b", "a\u00A0 . \u00A0b"},
                                    {"a\u3000b", "a\u3000b"},
                                });
}

// ---- v14 ----

TEST(V14International, SeparatesPunctuationUnlessBetweenAsciiDigitsOrEdges) {
  // A mark needs a neighbour that is not an ASCII digit to be set apart, and the edge of the text
  // is no neighbour: "5." stays whole, unlike in 13a. Pairs of neighbours are matched from left to
  // right without overlap, so the length of a run matters. "a!.5" pairs "a!" and leaves ".5"
  // together, while "a!!.5" pairs "a!" and then "!.", which frees the period from the 5.
  expectTokenizes(tokenizeV14International, {
                                                {"Hello, world!", "Hello , world !"},
                                                {"Hello!!!", "Hello ! ! !"},
                                                {"!!!", "! ! !"},
                                                {"!!", "! !"},
                                                {"...", ". . ."},
                                                {"a!?", "a ! ?"},
                                                {"a!?5", "a ! ?5"},
                                                {"e.g.", "e . g ."},
                                                {"U.S.A.", "U . S . A ."},
                                                {"5.", "5."},
                                                {".5", ".5"},
                                                {"The price is 5.", "The price is 5."},
                                                {"5% off", "5 % off"},
                                                {"a.5", "a . 5"},
                                                {"9,a", "9 , a"},
                                                {"a,9", "a , 9"},
                                                {"x-1", "x - 1"},
                                                {"1-x", "1 - x"},
                                                {"-a", "- a"},
                                                {"e-mail", "e - mail"},
                                                {"a--b", "a - - b"},
                                                {"(a)", "( a )"},
                                                {"f(1)", "f ( 1)"},
                                                {"(-1)", "( - 1)"},
                                                {"a!.5", "a ! .5"},
                                                {"a!!.5", "a ! ! . 5"},
                                                {"1...2", "1 . . .2"},
                                                {"...1", ". . .1"},
                                                {"don't", "don ' t"},
                                                {"it's", "it ' s"},
                                            });
  // Each mark here has a digit or an edge of the text on both sides, so nothing moves. One more
  // character can change that: "50%" is kept, but in "5% off" the space after the sign is a
  // neighbour that is no digit, and the sign is split off.
  for (const char* kept : {"3.14", "1,000", "3,000", "12:30", "1/2", "1_2", "[1,2]", "(1)", "50%", "#1", "-1",
                           "1.2.3", "1-2", "1."}) {
    EXPECT_EQ(tokenizeV14International(kept), kept);
  }
}

TEST(V14International, SeparatesEverySymbol) {
  // Symbols are split without regard to their neighbours: "1+1" comes apart although "1-2" does
  // not, since the plus is a symbol and the hyphen is punctuation. "<skipped>" gets no special
  // treatment as it does in 13a; its angle brackets are symbols like any other.
  expectTokenizes(tokenizeV14International, {
                                                {"$5", "$ 5"},
                                                {"$100", "$ 100"},
                                                {"5\u20AC", "5 \u20AC"},
                                                {"a+b=c", "a + b = c"},
                                                {"a+b", "a + b"},
                                                {"i++", "i + +"},
                                                {"1+1", "1 + 1"},
                                                {"$$", "$ $"},
                                                {"7\u00B0" "C", "7 \u00B0 C"},
                                                {"<skipped>", "< skipped >"},
                                                {"\U0001F600!", "\U0001F600 !"},
                                            });
}

TEST(V14International, UsesUnicodePunctuationButOnlyAsciiDigits) {
  expectTokenizes(tokenizeV14International, {
                                                {"\u0661.\u0662", "\u0661 . \u0662"},
                                                {"\u0663.\u0665", "\u0663 . \u0665"},
                                                {"1.2", "1.2"},
                                                {"\uFF11.", "\uFF11 ."},
                                                {"\u00BFQu\u00E9?", "\u00BF Qu\u00E9 ?"},
                                                {"\u00ABBonjour\u00BB", "\u00AB Bonjour \u00BB"},
                                                {"\u201Cword\u201D", "\u201C word \u201D"},
                                                {"\u65E5\u672C\u8A9E\u3002", "\u65E5\u672C\u8A9E \u3002"},
                                            });
}

TEST(V14International, CollapsesAsciiSpacesAndTrimsTheWideSet) {
  // Vertical tab, form feed and carriage return count as ASCII spaces too. U+0085 is in neither
  // set, so it stays even at the end of the text.
  expectTokenizes(tokenizeV14International, {
                                                {"", ""},
                                                {"   ", ""},
                                                {"  a  b  ", "a b"},
                                                {"a\tb\nc", "a b c"},
                                                {"a\vb\fc\rd", "a b c d"},
                                                {"a\u00A0b", "a\u00A0b"},
                                                {"\u00A0" "a\u00A0", "a"},
                                                {"a\u3000", "a"},
                                                {"a\u3000b", "a\u3000b"},
                                                {"a\u0085", "a\u0085"},
                                            });
}

// ---- character by character ----

TEST(CharacterByCharacter, JoinsCodePointsWithSpacesAndWritesSpacesAsLowLines) {
  expectTokenizes(tokenizeCharacterByCharacter, {
                                                    {"", ""},
                                                    {"a", "a"},
                                                    {"ab", "a b"},
                                                    {"abc", "a b c"},
                                                    {"ab c", "a b _ c"},
                                                    {"a b", "a _ b"},
                                                    {"a  b", "a _ _ b"},
                                                    {" a ", "_ a _"},
                                                    {" ", "_"},
                                                    {"  ", "_ _"},
                                                    {"a_b", "a _ b"},
                                                    {"A,1.", "A , 1 ."},
                                                    // Only U+0020 becomes a low line.
                                                    {"\t", "\t"},
                                                    {"a\tb", "a \t b"},
                                                    {"a\nb", "a \n b"},
                                                    {"a\rb", "a \r b"},
                                                    {"a\u00A0b", "a \u00A0 b"},
                                                    {"a\u3000b", "a \u3000 b"},
                                                    // Code points, not UTF-16 units or grapheme clusters.
                                                    {"\U0001F600", "\U0001F600"},
                                                    {"x\U0001F600y", "x \U0001F600 y"},
                                                    {"e\u0301", "e \u0301"},
                                                    {"\u00E9", "\u00E9"},
                                                });
}

// ---- trimming ----

TEST(TrimTextWhiteSpace, RemovesTheWideWhiteSpaceAtBothEndsOnly) {
  // U+0085, U+2028 and U+200B are outside the set and stop the trimming. The bytes C2 A0 form
  // U+00A0 and go, but A0 alone is a bad byte and stays. In "a\xE3\x80\x80\x80" a complete U+3000
  // is followed by a stray 80: the stray byte is the last thing in the text, so the space before
  // it is no longer at the end.
  const Case cases[] = {
      {"", ""},
      {" \u00A0\t\u3000 ", ""},
      {"\u3000a b\u2000", "a b"},
      {"\u202F\u205F\u1680a\u200A", "a"},
      {"a\u0085", "a\u0085"},
      {"\u2028" "a\u200B", "\u2028" "a\u200B"},
      {"a\xC2\xA0", "a"},
      // Bad bytes are no white space, even next to a space separator.
      {"a\xA0", "a\xA0"},
      {"a\xE3\x80\x80\x80", "a\xE3\x80\x80\x80"},
      {"\x80\x80\x80\x80 ", "\x80\x80\x80\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimTextWhiteSpace(c.input), c.expected) << "input: \"" << c.input << "\"";
  }
}

// ---- words and fields ----

TEST(TokenizeWords, CutsTheTokenizedTextAtTheWideWhiteSpace) {
  struct WordsCase {
    std::optional<Tokenizer> tokenizer;
    std::string text;
    std::vector<std::string> words;
  };
  const WordsCase cases[] = {
      {std::nullopt, "", {}},
      {std::nullopt, " \t\u00A0 ", {}},
      {std::nullopt, "Hello, World!", {"Hello,", "World!"}},
      {std::nullopt, "  a  b ", {"a", "b"}},
      {std::nullopt, "a\u00A0b\u3000c", {"a", "b", "c"}},
      {std::nullopt, "a\u2028b", {"a\u2028b"}},
      {std::nullopt, "a\U0001F600b c", {"a\U0001F600b", "c"}},
      {Tokenizer::CharacterByCharacter, "  ", {"_", "_"}},
      {Tokenizer::CharacterByCharacter, "ab c", {"a", "b", "_", "c"}},
      {Tokenizer::CharacterByCharacter, "a\tb\u00A0c", {"a", "b", "c"}},
      {Tokenizer::Minimalistic, " \t ", {}},
      {Tokenizer::V13a, " \t ", {}},
      {Tokenizer::V14International, " \t ", {}},
      {Tokenizer::V13a, "Hello, world!", {"Hello", ",", "world", "!"}},
  };
  for (const WordsCase& c : cases) {
    EXPECT_EQ(tokenizeWords(c.tokenizer, c.text), c.words) << "text: \"" << c.text << "\"";
  }
}

TEST(TokenizeTabSeparated, TokenizesEachFieldOnItsOwn) {
  struct FieldsCase {
    std::optional<Tokenizer> tokenizer;
    std::string text;
    std::string expected;
  };
  // The number of TABs stays the same, so columns keep their places: "\t x \t" has three fields,
  // of which only the middle one has text, and that one is trimmed. Without a tokenizer even the
  // spaces inside the fields remain. Character-by-character would write " \t " around a TAB in
  // whole text, but here the TAB only separates the fields.
  const FieldsCase cases[] = {
      {std::nullopt, "  a,\tb  \t", "  a,\tb  \t"},
      {Tokenizer::V13a, "", ""},
      {Tokenizer::V13a, "Hello, world!", "Hello , world !"},
      {Tokenizer::V13a, "\t\t", "\t\t"},
      {Tokenizer::V13a, "a,b\t(c)", "a , b\t( c )"},
      {Tokenizer::V13a, "\t x \t", "\tx\t"},
      // A field that becomes empty keeps its place between its TABs.
      {Tokenizer::V13a, "a\t<skipped>\tb", "a\t\tb"},
      // No rule sees across a TAB: as a whole text this would give "a !".
      {Tokenizer::V14International, "a\t!", "a\t!"},
      {Tokenizer::CharacterByCharacter, "a b\tc", "a _ b\tc"},
      {Tokenizer::Minimalistic, "(x)\t\ty.", "( x )\t\ty ."},
  };
  for (const FieldsCase& c : cases) {
    EXPECT_EQ(tokenizeTabSeparated(c.tokenizer, c.text), c.expected) << "text: \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace vantu
