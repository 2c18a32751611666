#pragma once

// Decompression of byte streams, chosen by the first two bytes of the data.

#include <string_view>

#include "support/line_stream.hpp"

namespace vantu::support {

enum class CompressionFormat { Plain, Gzip, Bzip2, Xz };

// The format announced by the first two bytes of `firstChunk`: 1F 8B gzip, "BZ" bzip2,
// FD "7" xz; anything else, or fewer than two bytes, is plain. The further bytes of the
// longer signatures are not looked at.
CompressionFormat detectCompression(std::string_view firstChunk);

// A stage after `input` that waits for the first chunk, picks the format from it alone and
// then decompresses every chunk from the first on (or forwards them unchanged when plain).
// An empty input gives no chunk. Decoders read concatenated streams (several gzip
// members, bzip2 or xz streams one after another) as one, and raise InputError, naming
// the input, on corrupt or truncated data.
ByteSourcePtr autoDecompress(ByteSourcePtr input);

// A decoder of one known format over `input` (Plain forwards the chunks).
ByteSourcePtr decompressAs(CompressionFormat format, ByteSourcePtr input);

}  // namespace vantu::support
