// Decompression and line splitting: the first byte picks the chunk size in which the
// data arrives; the rest goes through the decompression stage (gzip, bzip2, xz or plain,
// by its signature) and the line reader, with a small line limit. Plain data must come
// back as its lines exactly, whatever the chunks; a decompressed stream is read to its
// end or to its first error.

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.hpp"
#include "support/decompress.hpp"
#include "support/line_stream.hpp"

namespace {

using namespace vantu;

constexpr std::size_t kLineLimit = 64 * 1024;
constexpr std::size_t kMostBytesRead = 16 * 1024 * 1024;  // a decompression bomb stops here

// The data again from its lines: each line and a LINE FEED, the last one without when
// the data does not end with one.
void checkPlainLines(std::string_view data, std::size_t chunkSize) {
  support::LineReader lines(support::bytesFromString(std::string(data), "fuzz", chunkSize));
  std::string joined;
  try {
    while (const std::optional<std::string_view> line = lines.next()) {
      joined.append(*line);
      joined += '\n';
    }
  } catch (const support::InputError&) {
    return;  // an overlong line
  }
  if (!data.empty() && data.back() != '\n') joined.pop_back();
  fuzz::require(joined == data, "the lines are the data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::inputText(data, size);
  const std::size_t chunkSize = fuzz::takeByte(text) % 16 + 1;
  if (support::detectCompression(text) == support::CompressionFormat::Plain) checkPlainLines(text, chunkSize);
  fuzz::ignoringInputErrors([&] {
    support::LineReader lines(support::autoDecompress(support::bytesFromString(std::string(text), "fuzz", chunkSize)),
                              kLineLimit);
    std::size_t read = 0;
    while (const std::optional<std::string_view> line = lines.next()) {
      read += line->size() + 1;
      if (read > kMostBytesRead) break;
    }
  });
  return 0;
}
