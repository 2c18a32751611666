#pragma once

// Decompression of byte streams, chosen by the signature at the start of the data.

#include <cstddef>
#include <string_view>

#include "support/line_stream.hpp"

namespace vantu::support {

enum class CompressionFormat { Plain, Gzip, Bzip2, Xz };

// The longest signature: no more bytes than this are needed to choose a format.
inline constexpr std::size_t kLongestSignature = 6;

// The format announced by the start of the data, `prefix` (all of the data when it is
// shorter): 1F 8B is gzip, "BZh" and a digit 1-9 bzip2, FD "7zXZ" 00 xz; anything else,
// or a prefix too short for a whole signature, is plain.
CompressionFormat detectCompression(std::string_view prefix);

// Whether `prefix` is too short to decide: it is the start of a signature but not yet
// the whole of it, so more bytes may change the answer of detectCompression.
bool compressionUndecided(std::string_view prefix);

// A stage after `input` that reads the first chunks until the signature is decided (or the
// input ends), picks the format from those bytes and then decompresses everything from
// the first byte on (or forwards it unchanged when plain). The format never depends on
// how the input is cut into chunks. An empty input gives no chunk. Decoders read
// concatenated streams (several gzip members, bzip2 or xz streams one after another) as
// one, and raise InputError, naming the input, on corrupt or truncated data.
ByteSourcePtr autoDecompress(ByteSourcePtr input);

// A decoder of one known format over `input` (Plain forwards the chunks).
ByteSourcePtr decompressAs(CompressionFormat format, ByteSourcePtr input);

}  // namespace vantu::support
