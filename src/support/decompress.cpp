/*
 * Turns gzip, bzip2, xz or plain input into decompressed chunks, produced as the reader asks for
 * them. autoDecompress defers the choice of format to the first read, when AutoDecompress gathers
 * enough bytes to tell, puts them back in front of the input and has decompressAs build the
 * source. For a compressed format that is a Decoder, which holds the input buffer and decides
 * where data may end, while its codec wraps one library's stream state. Decoder calls the codec's
 * reset before the first step of a stream, and step reports bad data through Decoder's fail, which
 * throws InputError.
 */
#include "support/decompress.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>

#include "support/fatal.hpp"

namespace vantu::support {

namespace {

// The shared loop of the three decoders: feeds input chunks to `Codec` and hands out
// the bytes it produces. A Codec provides
//   StepResult step(const char*& in, size_t& inLeft, char*& out, size_t& outLeft, owner)
// consuming input and producing output (EndOfStream when one compressed stream ended),
// `reset()` to start a following stream, `formatName` for messages and `needsFinishCall`.
enum class StepResult { Progress, EndOfStream };

template <typename Codec>
class Decoder final : public ByteSource {
 public:
  explicit Decoder(ByteSourcePtr input) : input_(std::move(input)) {}

  bool readChunk(std::string& chunk) override {
    if (ended_) return false;
    chunk.resize(kChunkSize);
    std::size_t produced = 0;
    // A step may use up input and yield nothing, as within a header, so the loop runs until there
    // is at least one byte to return; a chunk returned with true is never empty.
    while (produced == 0) {
      if (inputLeft_ == 0) pullInput();
      if (inputLeft_ == 0) {  // the input has ended
        // Between streams the end of the input is a normal end, so an empty input gives no chunks
        // and no error. Inside a stream it means truncated data, which a codec with
        // needsFinishCall has to find out itself in the step below.
        if (!streamOpen_) {
          ended_ = true;
          return false;
        }
        if (!Codec::needsFinishCall) fail("unexpected end of data");
      }
      // A stream is opened only once there is input for it, so none is started after the last one.
      // Input left over when a stream ends opens the next: two gzip files joined together read as
      // one text.
      if (!streamOpen_) {
        codec_.reset();
        streamOpen_ = true;
      }
      char* out = chunk.data();
      std::size_t outLeft = chunk.size();
      StepResult result = codec_.step(inputData_, inputLeft_, out, outLeft, *this);
      produced = chunk.size() - outLeft;
      if (result == StepResult::EndOfStream) streamOpen_ = false;
    }
    chunk.resize(produced);
    return true;
  }

  std::string sourceName() const override { return input_->sourceName(); }

  // Must not return: the codecs' switches have no break or return after it. Setting ended_ first
  // makes any readChunk after the exception return false instead of stepping a broken decoder.
  [[noreturn]] void fail(const std::string& reason) {
    ended_ = true;
    throw InputError("Cannot decompress " + std::string(Codec::formatName) + " data in `" +
                     sourceName() + "`: " + reason);
  }

 private:
  void pullInput() {
    if (inputEnded_) return;
    if (!input_->readChunk(inputChunk_)) {
      inputEnded_ = true;
      return;
    }
    // inputData_ points into inputChunk_, so the chunk may be replaced only when inputLeft_ is 0,
    // the one case in which readChunk calls this.
    inputData_ = inputChunk_.data();
    inputLeft_ = inputChunk_.size();
  }

  ByteSourcePtr input_;
  Codec codec_;
  std::string inputChunk_;
  const char* inputData_ = nullptr;
  std::size_t inputLeft_ = 0;
  // Kept apart from ended_, because a decoder may still hold output after its input has run out.
  bool inputEnded_ = false;
  // True from a codec's reset until its EndOfStream; at the end of the input it tells a complete
  // stream from a cut one.
  bool streamOpen_ = false;
  bool ended_ = false;
};

class GzipCodec {
 public:
  static constexpr const char* formatName = "gzip";
  static constexpr bool needsFinishCall = false;
  GzipCodec() = default;
  GzipCodec(const GzipCodec&) = delete;
  GzipCodec& operator=(const GzipCodec&) = delete;
  ~GzipCodec() {
    if (initialised_) inflateEnd(&stream_);
  }

  void reset() {
    if (initialised_) {
      // Keeps the allocated state and the window setting for the next member.
      inflateReset(&stream_);
      return;
    }
    stream_ = z_stream{};
    // 31 is 15, the largest window, plus 16, which makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream_, 31) != Z_OK) throw InputError("Cannot start the gzip decoder");
    initialised_ = true;
  }

  template <typename Owner>
  StepResult step(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft,
                  Owner& owner) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    stream_.avail_in = static_cast<uInt>(inLeft);
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(outLeft);
    int status = inflate(&stream_, Z_NO_FLUSH);
    in = reinterpret_cast<const char*>(stream_.next_in);
    inLeft = stream_.avail_in;
    out = reinterpret_cast<char*>(stream_.next_out);
    outLeft = stream_.avail_out;
    switch (status) {
      case Z_OK:
      // Only says that no progress was possible with these buffers; it is not fatal, and Decoder
      // goes on to fetch more input or report the truncation.
      case Z_BUF_ERROR:
        return StepResult::Progress;
      case Z_STREAM_END:
        return StepResult::EndOfStream;
      default:
        // zlib does not set msg for every error, hence the fallback text.
        owner.fail(stream_.msg != nullptr ? stream_.msg : "corrupt data");
    }
  }

 private:
  z_stream stream_{};
  bool initialised_ = false;
};

class Bzip2Codec {
 public:
  static constexpr const char* formatName = "bzip2";
  static constexpr bool needsFinishCall = false;
  Bzip2Codec() = default;
  Bzip2Codec(const Bzip2Codec&) = delete;
  Bzip2Codec& operator=(const Bzip2Codec&) = delete;
  ~Bzip2Codec() { finish(); }

  // libbz2 has no reset: every stream gets a fresh decoder.
  void reset() {
    finish();
    stream_ = bz_stream{};
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK)
      throw InputError("Cannot start the bzip2 decoder");
    initialised_ = true;
  }

  template <typename Owner>
  StepResult step(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft,
                  Owner& owner) {
    stream_.next_in = const_cast<char*>(in);
    stream_.avail_in = static_cast<unsigned>(inLeft);
    stream_.next_out = out;
    stream_.avail_out = static_cast<unsigned>(outLeft);
    int status = BZ2_bzDecompress(&stream_);
    in = stream_.next_in;
    inLeft = stream_.avail_in;
    out = stream_.next_out;
    outLeft = stream_.avail_out;
    switch (status) {
      case BZ_OK:
        return StepResult::Progress;
      case BZ_STREAM_END:
        return StepResult::EndOfStream;
      case BZ_DATA_ERROR_MAGIC:
        owner.fail("not bzip2 data");
      case BZ_MEM_ERROR:
        owner.fail("out of memory");
      default:
        owner.fail("corrupt data");
    }
  }

 private:
  void finish() {
    if (initialised_) BZ2_bzDecompressEnd(&stream_);
    // Cleared so that a failed start in reset does not leave the destructor to end the same
    // decoder twice.
    initialised_ = false;
  }

  bz_stream stream_{};
  bool initialised_ = false;
};

class XzCodec {
 public:
  static constexpr const char* formatName = "xz";
  // The end of the input is told to the decoder by a step with no input left.
  static constexpr bool needsFinishCall = true;
  XzCodec() = default;
  XzCodec(const XzCodec&) = delete;
  XzCodec& operator=(const XzCodec&) = delete;
  ~XzCodec() {
    if (initialised_) lzma_end(&stream_);
  }

  // One decoder reads all concatenated streams (LZMA_CONCATENATED), so it is set up once.
  void reset() {
    // Not reached in normal reading: the end of the stream is reported only after LZMA_FINISH,
    // which step sends with no input left, so Decoder has nothing to open another stream with.
    if (initialised_) throw InputError("xz decoder restarted");
    stream_ = LZMA_STREAM_INIT;
    // UINT64_MAX sets no practical limit on the decoder's memory.
    if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
      throw InputError("Cannot start the xz decoder");
    initialised_ = true;
  }

  template <typename Owner>
  StepResult step(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft,
                  Owner& owner) {
    stream_.next_in = reinterpret_cast<const uint8_t*>(in);
    stream_.avail_in = inLeft;
    stream_.next_out = reinterpret_cast<uint8_t*>(out);
    stream_.avail_out = outLeft;
    // With LZMA_CONCATENATED the decoder needs LZMA_FINISH to know the input has ended;
    // the owner reports the end of input by handing an empty buffer.
    lzma_ret status = lzma_code(&stream_, inLeft == 0 ? LZMA_FINISH : LZMA_RUN);
    in = reinterpret_cast<const char*>(stream_.next_in);
    inLeft = stream_.avail_in;
    out = reinterpret_cast<char*>(stream_.next_out);
    outLeft = stream_.avail_out;
    switch (status) {
      case LZMA_OK:
        return StepResult::Progress;
      case LZMA_STREAM_END:
        return StepResult::EndOfStream;
      case LZMA_FORMAT_ERROR:
        owner.fail("not xz data");
      case LZMA_MEM_ERROR:
        owner.fail("out of memory");
      // liblzma answers a first call without progress with LZMA_OK and only the next one with
      // this, so a truncated file takes one more turn of Decoder's loop before it fails.
      case LZMA_BUF_ERROR:
        owner.fail("unexpected end of data");
      default:
        owner.fail("corrupt data");
    }
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool initialised_ = false;
};

class AutoDecompress final : public ByteSource {
 public:
  explicit AutoDecompress(ByteSourcePtr input) : input_(std::move(input)) {}

  bool readChunk(std::string& chunk) override {
    // Nothing is read from the input before the first call.
    if (!chosen_) choose();
    return chosen_->readChunk(chunk);
  }

  std::string sourceName() const override {
    return chosen_ ? chosen_->sourceName() : input_->sourceName();
  }

 private:
  // Gathers the first bytes until the signature is decided, then hands them back, in
  // front of the rest of the input, to the decoder of the format they announce.
  // A source that has ended keeps saying so, so the rest may be an ended input.
  void choose() {
    std::string start;
    std::string chunk;
    while (start.empty() || compressionUndecided(start)) {
      // An input that ends while still undecided is judged by what came: "BZh" alone, or nothing
      // at all, is passed on as plain.
      if (!input_->readChunk(chunk)) break;
      if (start.empty()) start.swap(chunk);
      else start += chunk;
    }
    CompressionFormat format = detectCompression(start);
    // input_ is given away here, which is why sourceName asks chosen_ from now on.
    chosen_ = decompressAs(format, prependChunk(std::move(start), std::move(input_)));
  }

  ByteSourcePtr input_;
  ByteSourcePtr chosen_;
};

constexpr std::string_view kGzipMagic{"\x1F\x8B", 2};
constexpr std::string_view kBzip2Magic{"BZh", 3};  // then the block size, a digit 1-9
// The literal is split because the 7 would otherwise be read as part of the hex escape, and the
// length is given because the signature ends in a zero byte.
constexpr std::string_view kXzMagic{"\xFD" "7zXZ\0", 6};

bool isBzip2BlockSize(char c) { return c >= '1' && c <= '9'; }

}  // namespace

// A prefix too short to hold a signature counts as Plain, so ask compressionUndecided first while
// more bytes may come.
CompressionFormat detectCompression(std::string_view prefix) {
  if (prefix.starts_with(kGzipMagic)) return CompressionFormat::Gzip;
  if (prefix.starts_with(kBzip2Magic) && prefix.size() > kBzip2Magic.size() &&
      isBzip2BlockSize(prefix[kBzip2Magic.size()]))
    return CompressionFormat::Bzip2;
  if (prefix.starts_with(kXzMagic)) return CompressionFormat::Xz;
  return CompressionFormat::Plain;
}

bool compressionUndecided(std::string_view prefix) {
  // True while the prefix is shorter than the full signature and agrees with it so far. For bzip2
  // the full length is 4, the digit included: "BZ" and "BZh" are undecided, "BZx" and "BZh9" are
  // not.
  auto beginsSignature = [prefix](std::string_view magic, std::size_t fullLength) {
    return prefix.size() < fullLength && magic.starts_with(prefix.substr(0, magic.size()));
  };
  return beginsSignature(kGzipMagic, kGzipMagic.size()) ||
         beginsSignature(kBzip2Magic, kBzip2Magic.size() + 1) ||
         beginsSignature(kXzMagic, kXzMagic.size());
}

ByteSourcePtr decompressAs(CompressionFormat format, ByteSourcePtr input) {
  switch (format) {
    case CompressionFormat::Plain:
      // Plain input needs no wrapper and is returned as it is.
      return input;
    case CompressionFormat::Gzip:
      return std::make_unique<Decoder<GzipCodec>>(std::move(input));
    case CompressionFormat::Bzip2:
      return std::make_unique<Decoder<Bzip2Codec>>(std::move(input));
    case CompressionFormat::Xz:
      return std::make_unique<Decoder<XzCodec>>(std::move(input));
  }
  fatal("unknown compression format");
}

ByteSourcePtr autoDecompress(ByteSourcePtr input) {
  return std::make_unique<AutoDecompress>(std::move(input));
}

}  // namespace vantu::support
