#include "text/token_scanners.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/tokenizer.hpp"

namespace vantu {
namespace {

// Pieces of text that the rules of the tokenizers treat differently: letters, digits,
// every ASCII punctuation character, white space of both sets, non-ASCII letters,
// punctuation and symbols, entities and line breaks of 13a, and broken UTF-8.
std::vector<std::string> corpusPieces() {
  std::vector<std::string> pieces = {
      "a", "Z", "_", "x", "word", "0", "7", "3.14", "1,000", "-5", "10-20", "a.b", "x--y", "don't", "U.S.A.",
      "..", "...", ",.", ".,,", "5.", ".5", "9-", "1.2.3", "4..5", "6...7", "8-.", "w123", "abcdefghijklmnop",
      " ", " ", "  ", "\t", "\r", "\n", "\v", "\f", "\r\n",
      "\u00A0", "\u3000", "\u2003", "\u0085",
      "\u017C", "\u00F3", "\u0142", "\u00EF", "\u65E5", "\u0301",
      "\u00AB", "\u00BB", "\u2014", "\u2010", "\u2026", "\u00BF", "\u00A1", "\u00B7", "\u2032", "\u201E", "\u3001",
      "\u20AC", "\u00A9", "\u00BD", "\u00B0", "\u2192", "\U0001F600", "\uFFFD", "\u02C6", "\u0060",
      "&amp;", "&lt;", "&gt;", "&quot;", "&amp;lt;", "&amp;quot;", "<skipped>", "-\n", "&", "<", ";",
      "\xFF", "\xC3", "\xE2\x82", "\x80", "\xF0\x9F\x98",
  };
  for (char c = 0x21; c < 0x7F; ++c) {
    if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) pieces.emplace_back(1, c);
  }
  return pieces;
}

// The next text of a fixed random corpus: up to `maxPieces` pieces.
std::string corpusText(const std::vector<std::string>& pieces, std::uint64_t& state, std::uint64_t maxPieces = 40) {
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  std::string text;
  const std::uint64_t count = next() % (maxPieces + 1);
  for (std::uint64_t i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
  return text;
}

TEST(TokenScanners, GiveWhatTheRulesGiveOnALargeRandomCorpus) {
  const std::vector<std::string> pieces = corpusPieces();
  for (const Tokenizer tokenizer : {Tokenizer::Minimalistic, Tokenizer::V13a, Tokenizer::V14International,
                                    Tokenizer::CharacterByCharacter}) {
    SCOPED_TRACE(static_cast<int>(tokenizer));
    std::uint64_t state = 42;
    int differences = 0;
    for (int i = 0; i < 30000 && differences < 5; ++i) {
      const std::string text = corpusText(pieces, state);
      const std::string scanned = tokenize(tokenizer, text);
      const std::string byRules = tokenizeByRules(tokenizer, text);
      if (scanned != byRules) {
        ++differences;
        ADD_FAILURE() << "text [" << text << "]\n scanned  [" << scanned << "]\n by rules [" << byRules << "]";
      }
    }
  }
}

// Every ASCII byte, and characters of two and three bytes, at each place of a run of
// letters long enough that 13a tests its bytes several at a time.
TEST(TokenScanners, V13aTellsEveryByteApartWithinARunOfLetters) {
  std::vector<std::string> pieces = {"\u00F3", "\u3000", "\u00A0"};
  for (int byte = 0; byte < 0x80; ++byte) pieces.emplace_back(1, static_cast<char>(byte));
  const std::string letters = "abcdefghijklmnopqrstu";
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at <= letters.size(); ++at) {
      const std::string text = std::string(letters).insert(at, piece);
      ASSERT_EQ(tokenize(Tokenizer::V13a, text), tokenizeByRules(Tokenizer::V13a, text)) << "piece " << int(piece[0])
                                                                                         << " at " << at;
    }
  }
}

// Long texts, the longest beyond the megabyte that a thread's buffer keeps from line to
// line: 13a writes them in the same buffer as short ones, grown as it goes.
TEST(TokenScanners, GiveWhatTheRulesGiveOnLongTexts) {
  const std::vector<std::string> pieces = corpusPieces();
  std::uint64_t state = 7;
  for (const std::size_t size : {1'000, 10'000, 100'000, 1'500'000}) {
    std::string text;
    while (text.size() < size) text += corpusText(pieces, state);
    for (const Tokenizer tokenizer : {Tokenizer::Minimalistic, Tokenizer::V13a, Tokenizer::V14International}) {
      EXPECT_TRUE(tokenize(tokenizer, text) == tokenizeByRules(tokenizer, text))
          << static_cast<int>(tokenizer) << ", " << text.size() << " bytes";
    }
    const std::string shortText = corpusText(pieces, state);
    EXPECT_EQ(tokenize(Tokenizer::V13a, shortText), tokenizeByRules(Tokenizer::V13a, shortText));
  }
}

// Lines of TAB-separated fields, ever longer, so that later fields outgrow the buffer the
// earlier ones of the line were written in; each field is tokenized on its own.
TEST(TokenScanners, GiveWhatTheRulesGiveFieldByField) {
  const std::vector<std::string> pieces = corpusPieces();
  for (const Tokenizer tokenizer : {Tokenizer::V13a, Tokenizer::Minimalistic}) {
    std::uint64_t state = 11;
    std::string reused;
    for (std::uint64_t maxPieces = 1; maxPieces < 20000; maxPieces += maxPieces / 4 + 1) {
      std::string line;
      std::string byRules;
      for (int field = 0; field < 4; ++field) {
        std::string text = corpusText(pieces, state, maxPieces);
        std::erase(text, '\t');
        if (field > 0) {
          line += '\t';
          byRules += '\t';
        }
        line += text;
        byRules += tokenizeByRules(tokenizer, text);
      }
      EXPECT_TRUE(tokenizeTabSeparated(tokenizer, line) == byRules)
          << static_cast<int>(tokenizer) << " [" << line << "]";
      tokenizeInto(tokenizer, line.substr(0, line.find('\t')), reused);
      EXPECT_EQ(reused, byRules.substr(0, byRules.find('\t')));
    }
  }
}

// The examples of the tokenizers' descriptions, through both forms.
TEST(TokenScanners, GiveWhatTheRulesGiveOnTheExamples) {
  const char* const texts[] = {
      "Hello, world!", "(hello),", "U.S.A.", "--x--", "...", "x++", "50%", "$5", "don't", "e-mail", "3.14",
      "1,000.5", "na\u00EFve", "za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144", "\u00ABZa\u017C\u00F3\u0142\u0107\u00BB",
      "abc\u65E5\u672C\u8A9Edef", "  a \t\t b  ", "a\u00A0b", "\u00A0a\u00A0", "It costs $3.50, or 3,50 \u20AC.",
      "10-20 km", "a - b", "He said: \"no\".", "&amp;lt;b&amp;gt;", "&quot;x&quot;", "a<skipped>b", "a-\nb\nc",
      "1.5.2019", "x.", ".x", "5.", ".5", "a,b", "1,a", "a,1", "\u2014a\u2014", "1\u20142", "\u00BFQu\u00E9?",
      "\U0001F600!", "", " ", "\t\t",
  };
  for (const Tokenizer tokenizer : {Tokenizer::Minimalistic, Tokenizer::V13a, Tokenizer::V14International}) {
    for (const char* text : texts) {
      EXPECT_EQ(tokenize(tokenizer, text), tokenizeByRules(tokenizer, text))
          << static_cast<int>(tokenizer) << " [" << text << "]";
    }
  }
}

}  // namespace
}  // namespace vantu
