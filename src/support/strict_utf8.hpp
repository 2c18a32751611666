#pragma once

// A stage that lets only UTF-8 text through: the bytes pass unchanged while they are
// well-formed UTF-8, and the first byte that is not stops the stream with an error.

#include "support/line_stream.hpp"

namespace vantu::support {

// Bytes that are not UTF-8 text. The message is "Cannot decode byte '\xNN': ", the
// place (input and offset in its text) and "Invalid UTF-8 stream".
class InvalidUtf8 : public InputError {
 public:
  using InputError::InputError;
};

// The bytes of `input`, checked as UTF-8. A sequence cut by a chunk boundary is completed
// by the next chunk. A sequence that is well-formed so far but cut off by the end of the
// data is no error: each of its bytes becomes one U+FFFD. A byte-order mark stays. Throws
// InvalidUtf8 at the first byte that begins or continues no valid sequence.
ByteSourcePtr strictUtf8(ByteSourcePtr input);

}  // namespace vantu::support
