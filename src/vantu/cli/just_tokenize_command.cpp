/*
 * Connects standard input to standard output through tokenizeStream, using the tokenizer option of
 * the specification.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "text/stream_tokenizing.hpp"

namespace vantu {

int runJustTokenize(const VantuOptions& options) {
  tokenizeStream(options.specification.tokenizer, support::openStdinBytes(), std::cout);
  return 0;
}

}  // namespace vantu
