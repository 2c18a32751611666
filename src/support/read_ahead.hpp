#pragma once

// Reading ahead: the chunks of a byte source read (and decompressed) on a thread of their
// own, a few chunks ahead of the reader, so that reading overlaps with the work on the
// chunks already read and several sources are read at once.

#include <cstddef>

#include "support/line_stream.hpp"

namespace vantu::support {

// The chunks that a read-ahead source reads ahead at most (read or being read, and not
// yet taken).
inline constexpr std::size_t kReadAheadChunks = 4;

// The chunks of `source`, in order, read by a thread that starts at the first
// `readChunk` (nothing is opened before) and stays at most kReadAheadChunks chunks ahead.
// A failure of the source is raised by the `readChunk` that reaches it, after every chunk
// read before it; the source is released when its data ends or fails. Destroying the
// read-ahead source stops the thread. Where the system starts no thread, each chunk is
// read by the `readChunk` that asks for it, with the same chunks and the same failure.
// `readChunk` swaps its buffer with the chunk read, so the chunk's memory is used again
// for the next read.
ByteSourcePtr readAhead(ByteSourcePtr source);

}  // namespace vantu::support
