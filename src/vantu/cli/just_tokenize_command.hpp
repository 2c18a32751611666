#pragma once

#include <optional>

#include "text/tokenizer.hpp"

namespace vantu {

// --just-tokenize: standard input tokenized line by line onto standard output.
void runJustTokenize(std::optional<Tokenizer> tokenizer);

}  // namespace vantu
