#pragma once

// Tokenizing a whole stream line by line: the text filter of --just-tokenize.

#include <optional>
#include <ostream>
#include <stdexcept>

#include "support/line_stream.hpp"
#include "text/tokenizer.hpp"

namespace vantu {

// No tokenizer was chosen for a command that needs one: "a tokenizer must be specified
// with --tokenizer option".
class NoTokenizerError : public std::runtime_error {
 public:
  NoTokenizerError();
};

// Cuts `input` into lines at every LINE FEED (and nowhere else: a CARRIAGE RETURN or a
// byte-order mark stays in its line, TABs too), tokenizes each whole line and writes the
// result followed by one LINE FEED, line by line as the input arrives. Bytes that are
// not valid UTF-8 reach the tokenizer as U+FFFD, one per byte. Memory stays flat: only
// the current line is held.
//
// Throws NoTokenizerError, before reading anything, when there is no tokenizer; throws
// std::runtime_error when `out` fails (also when it fails to flush at the end).
void tokenizeStream(std::optional<Tokenizer> tokenizer, support::ByteSourcePtr input, std::ostream& out);

}  // namespace vantu
