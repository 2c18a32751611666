#include "vantu/cli/just_tokenize_command.hpp"

#include <iostream>

#include "text/stream_tokenizing.hpp"

namespace vantu {

void runJustTokenize(std::optional<Tokenizer> tokenizer) {
  tokenizeStream(tokenizer, support::openStdinBytes(), std::cout);
}

}  // namespace vantu
