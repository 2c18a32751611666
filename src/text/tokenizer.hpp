#pragma once

// The four tokenizers, chosen by name with --tokenizer, and their use on whole lines
// (field by field) and on feature texts (cut into words).
//
// Texts are UTF-8. Every tokenizer first turns each byte that is not part of valid UTF-8
// into U+FFFD, so its result is always valid UTF-8. Without a tokenizer texts pass
// through byte for byte.
//
// The tokenizers may run on several threads at once: the scanners keep nothing from call
// to call but per-thread caches, and the rules' patterns are searched with per-thread
// match data.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantu {

enum class Tokenizer { Minimalistic, V13a, V14International, CharacterByCharacter };

// The reading of a name at the start of `text`: one pair of the tokenizer and the rest
// of the text after its name ("13ab" gives V13a and "b"), or no pair at all. Names are
// "minimalistic", "13a", "v14" and "character-by-character", case-sensitive; nothing is
// skipped before the name.
std::vector<std::pair<Tokenizer, std::string>> readTokenizerName(std::string_view text);

// The value of the tokenizer option: a tokenizer only when the whole value is its name.
std::optional<Tokenizer> tokenizerFromOptionValue(std::string_view value);

// With no tokenizer, the text unchanged; otherwise what that tokenizer makes of it.
std::string tokenize(std::optional<Tokenizer> tokenizer, std::string_view text);

// tokenize(tokenizer, text) written over `out`, whose room is used again.
void tokenizeInto(std::optional<Tokenizer> tokenizer, std::string_view text, std::string& out);

// The words of tokenize(tokenizer, text): maximal runs of characters other than the
// white space of isWordSeparatorSpace (TAB..CR, SPACE and the space separators).
std::vector<std::string> tokenizeWords(std::optional<Tokenizer> tokenizer, std::string_view text);

// Each TAB-separated field tokenized on its own and joined again with TABs. With no
// tokenizer, the text unchanged.
std::string tokenizeTabSeparated(std::optional<Tokenizer> tokenizer, std::string_view text);
// tokenizeTabSeparated(tokenizer, text) written over `out`, whose room is used again;
// `text` must not lie in `out`.
void tokenizeTabSeparatedInto(std::optional<Tokenizer> tokenizer, std::string_view text, std::string& out);

// Splits off leading and trailing punctuation of every run of non-space characters.
std::string tokenizeMinimalistic(std::string_view text);
// Entities and line breaks undone, ASCII punctuation split off, except periods and commas
// between ASCII digits.
std::string tokenizeV13a(std::string_view text);
// Unicode punctuation split off unless between ASCII digits (or the text's edges), and
// Unicode symbols always.
std::string tokenizeV14International(std::string_view text);
// Every character a token, spaces written as "_", joined by single spaces.
std::string tokenizeCharacterByCharacter(std::string_view text);

// The definitions of the tokenizers: what each of them makes of the text by its chain of
// regular-expression rewrite rules. The tokenizers above give the same texts by one-pass
// scanners (text/token_scanners); these are kept to test that they do.
std::string tokenizeByRules(Tokenizer tokenizer, std::string_view text);

// `text` without its leading and trailing white space of isWordSeparatorSpace (wider than
// the \s of the patterns: NO-BREAK SPACE, IDEOGRAPHIC SPACE and the like included).
std::string_view trimTextWhiteSpace(std::string_view text);

}  // namespace vantu
