/*
 * Each compressor takes a whole string and encodes it in one call into a buffer sized for the
 * worst case, then cuts the buffer to the length written. A failing encoder throws
 * std::runtime_error with the name of the library call.
 */
#pragma once

// Compressed data made in the tests themselves with the reference encoders.

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace vantu::testing {

inline std::string gzipCompress(const std::string& data) {
  z_stream stream{};
  // Window bits of 31 are 15, the largest window, plus 16, which makes zlib write a gzip header
  // and trailer.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // A single call must finish the stream, so anything but Z_STREAM_END, even Z_OK, counts as
  // failure; the bound above leaves room for that.
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string xzCompress(const std::string& data) {
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  // The encoder starts writing at this offset and advances it, so afterwards it is the compressed
  // length.
  size_t position = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                              data.size(), reinterpret_cast<uint8_t*>(out.data()), &position,
                              out.size()) != LZMA_OK)
    throw std::runtime_error("lzma_easy_buffer_encode");
  out.resize(position);
  return out;
}

inline std::string bzip2Compress(const std::string& data) {
  // Goes in as the capacity and comes back as the compressed size; one percent plus 600 bytes
  // covers data that does not shrink.
  unsigned int length = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
  std::string out(length, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                               static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK)
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  out.resize(length);
  return out;
}

// Text of many numbered lines, larger than several read chunks once decompressed.
inline std::string manyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\tvalue\n";
  return text;
}

}  // namespace vantu::testing
