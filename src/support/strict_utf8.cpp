#include "support/strict_utf8.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "support/utf8.hpp"

namespace vantu::support {

namespace {

std::string hexByte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  if (byte >= 0x10) text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
  return text;
}

class StrictUtf8 final : public ByteSource {
 public:
  explicit StrictUtf8(ByteSourcePtr input) : input_(std::move(input)) {}

  bool readChunk(std::string& chunk) override {
    if (ended_) return false;
    // A chunk made only of the start of a sequence waits for the bytes that follow.
    do {
      if (!input_->readChunk(chunk)) return finish(chunk);
      if (!unfinished_.empty()) chunk.insert(0, std::exchange(unfinished_, std::string()));
      checkChunk(chunk);
    } while (chunk.empty());
    return true;
  }

  std::string sourceName() const override { return input_->sourceName(); }

 private:
  // Keeps back an unfinished sequence at the end of the chunk; throws at a bad byte.
  void checkChunk(std::string& chunk) {
    const Utf8Scan scan = scanUtf8(chunk);
    switch (scan.stop) {
      case Utf8Scan::Stop::End:
        break;
      case Utf8Scan::Stop::Unfinished:
        unfinished_.assign(chunk, scan.validLength);
        chunk.resize(scan.validLength);
        break;
      case Utf8Scan::Stop::Invalid:
        fail(static_cast<unsigned char>(chunk[scan.validLength]), offset_ + scan.validLength);
    }
    offset_ += chunk.size();
  }

  // At the end of the data: an unfinished sequence becomes one U+FFFD per byte.
  bool finish(std::string& chunk) {
    ended_ = true;
    if (unfinished_.empty()) return false;
    chunk.clear();
    for (std::size_t i = 0; i < unfinished_.size(); ++i) appendUtf8(chunk, kReplacementCharacter);
    unfinished_.clear();
    return true;
  }

  [[noreturn]] void fail(unsigned char byte, std::uint64_t offset) {
    ended_ = true;
    throw InvalidUtf8("Cannot decode byte '\\x" + hexByte(byte) + "': in `" + sourceName() +
                      "` at offset " + std::to_string(offset) + " of its text: Invalid UTF-8 stream");
  }

  ByteSourcePtr input_;
  std::string unfinished_;  // at most three bytes of a sequence that the next chunk completes
  std::uint64_t offset_ = 0;
  bool ended_ = false;
};

}  // namespace

ByteSourcePtr strictUtf8(ByteSourcePtr input) { return std::make_unique<StrictUtf8>(std::move(input)); }

}  // namespace vantu::support
