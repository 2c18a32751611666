// The tokenizers: the input is one text, bad bytes included. The one-pass scanners of
// minimalistic, 13a and v14 must write what their chains of rewrite rules write, and 13a
// of a line of TAB-separated fields what its rules write of each field. The
// character-by-character tokenizer has no second form; its result must be the text's
// characters (bad bytes as U+FFFD) one by one, a SPACE written as "_", joined by single
// spaces.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "text/tokenizer.hpp"

namespace {

using namespace vantu;

void checkAgainstRules(Tokenizer tokenizer, std::string_view text) {
  fuzz::require(tokenize(tokenizer, text) == tokenizeByRules(tokenizer, text), "the scanner writes what its rules write");
}

void checkFieldByField(Tokenizer tokenizer, std::string_view text) {
  std::string byRules;
  std::size_t fieldStart = 0;
  while (true) {
    const std::size_t tab = text.find('\t', fieldStart);
    byRules += tokenizeByRules(tokenizer, text.substr(fieldStart, tab - fieldStart));
    if (tab == std::string_view::npos) break;
    byRules += '\t';
    fieldStart = tab + 1;
  }
  fuzz::require(tokenizeTabSeparated(tokenizer, text) == byRules, "each field is tokenized as its rules say");
}

// The characters of the output, between single spaces, read against those of the input.
void checkCharacterByCharacter(std::string_view text) {
  const std::string clean = support::sanitizeUtf8(text);
  const std::string out = tokenizeCharacterByCharacter(text);
  fuzz::require(support::isValidUtf8(out), "character-by-character writes UTF-8");
  std::size_t in = 0;
  std::size_t at = 0;
  while (in < clean.size()) {
    if (in > 0) {
      fuzz::require(at < out.size() && out[at] == ' ', "characters are joined by one space");
      ++at;
    }
    std::size_t next = in;
    const char32_t c = support::decodeUtf8At(clean, next);
    const std::string_view expected = c == U' ' ? std::string_view("_") : std::string_view(clean).substr(in, next - in);
    fuzz::require(std::string_view(out).substr(at, expected.size()) == expected, "each character is its token");
    at += expected.size();
    in = next;
  }
  fuzz::require(at == out.size(), "nothing follows the last character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::inputText(data, size);
  checkAgainstRules(Tokenizer::Minimalistic, text);
  checkAgainstRules(Tokenizer::V13a, text);
  checkFieldByField(Tokenizer::V13a, text);
  checkAgainstRules(Tokenizer::V14International, text);
  checkCharacterByCharacter(text);
  return 0;
}
