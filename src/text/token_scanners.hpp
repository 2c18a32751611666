#pragma once

// One-pass scanners of the tokenizers: each reads the text once and writes what the
// tokenizer's chain of rewrite rules (tokenizer.cpp) writes, without a regular
// expression. The text must be valid UTF-8 (the tokenizers sanitize it first).

#include <cstddef>
#include <string>
#include <string_view>

namespace vantu {

// The minimalistic rules: every token ([\w\d]+\S*[\w\d]+|[\w\d]|[^\w\s]+) padded with
// spaces, runs of two or more white-space characters made one space, the ends trimmed.
std::string scanMinimalistic(std::string_view text);

// The 13a rules after the entity replacements, on the text with a space added at each
// end: ASCII punctuation padded, periods and commas split off unless between digits, a
// dash after a digit split off, white-space runs made one space, the ends trimmed. The
// result is written at `out`, which has room for kV13aRoomPerByte bytes per byte of the
// text; returns the end of what was written.
inline constexpr std::size_t kV13aRoomPerByte = 2;
char* scanV13a(std::string_view text, char* out);

// The v14 rules: Unicode punctuation split off unless between digits, Unicode symbols
// padded, white-space runs made one space, the ends trimmed.
std::string scanV14International(std::string_view text);

}  // namespace vantu
