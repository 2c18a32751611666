#pragma once


#include "vantu/inputs/options.hpp"

namespace vantu {

// --just-tokenize: standard input tokenized line by line onto standard output.
int runJustTokenize(const VantuOptions& options);

}  // namespace vantu
