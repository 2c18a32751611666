#pragma once

// What the fuzz targets share: the input cut into parts, and the line between the
// errors that bad input may cause and the faults that the fuzzer must report.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantu::fuzz {

// The fuzzer's bytes as text.
inline std::string_view inputText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The first byte (0 when there is none) and the text after it.
inline std::uint8_t takeByte(std::string_view& text) {
  if (text.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(text.front());
  text.remove_prefix(1);
  return byte;
}

// The text cut at every `separator`; at least one part.
inline std::vector<std::string_view> partsOf(std::string_view text, char separator = '\n') {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t cut = text.find(separator); cut != std::string_view::npos; cut = text.find(separator, start)) {
    parts.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Part i of the parts, or the empty text.
inline std::string_view partAt(const std::vector<std::string_view>& parts, std::size_t i) {
  return i < parts.size() ? parts[i] : std::string_view();
}

// The text in a memory file, for the readers that take a path: "/proc/self/fd/N" reads
// it from its start, as long as the MemoryFile lives.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view text) : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("no memory file");
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ::close(fd_);
      throw std::runtime_error("the memory file is not written");
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// A property that must hold for every input: a finding when it does not.
inline void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
  }
}

// Nothing but std::runtime_error is an input error.
struct NoOtherInputError {};

// Runs `body`. The exceptions that bad input raises on its way to the user's message
// (std::runtime_error, and `OtherInputError` for an input error of another base) end the
// input quietly; a program fault (std::logic_error, which support::fatal raises) or
// anything else escapes to libFuzzer, which reports it.
template <typename OtherInputError = NoOtherInputError, typename Body>
void ignoringInputErrors(Body body) {
  try {
    body();
  } catch (const std::runtime_error&) {
  } catch (const OtherInputError&) {
  }
}

}  // namespace vantu::fuzz
