/*
 * Turns the text naming an input into a source value, turns that value back into text, and opens
 * it as a byte stream. Resolution only tests for existence, so a file can still fail to open
 * later. The later functions each visit the source variant with one overload per alternative, so a
 * new alternative does not compile until each visitor handles it. Both text forms redact the
 * credentials in addresses, while opening uses the full address.
 */
#include "data/sources/smart_source.hpp"

#include <stdexcept>

#include "support/decompress.hpp"
#include "support/fatal.hpp"
#include "support/http_client.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

// Never returns, so visitor members that must yield a string or a stream can end with this call.
[[noreturn]] void unexpectedSourceCase(const char* what) {
  support::fatal(std::string("unexpected source: ") + what);
}

// The code itself is the index, so `c` must be below 32; quoteSourceText ensures this with its
// branch conditions.
std::string_view controlName(char32_t c) {
  static constexpr std::string_view kNames[32] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",  "n",
      "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  return kNames[c];
}

}  // namespace

std::string findCompressedVariant(const std::array<std::string_view, 3>& suffixes,
                                  const std::string& path) {
  std::string extension = support::pathExtension(path);
  // A path that already has a suffix is returned even when it does not exist, so "a.gz" is never
  // looked up as "a.gz.gz".
  for (std::string_view suffix : suffixes)
    if (extension == suffix) return path;
  if (support::fileExists(path)) return path;
  std::string found;
  int foundCount = 0;
  for (std::string_view suffix : suffixes) {
    std::string candidate = path + std::string(suffix);
    if (support::fileExists(candidate)) {
      found = candidate;
      ++foundCount;
    }
  }
  // If only "a.tsv.xz" exists, "a.tsv" becomes that path; if "a.tsv.gz" exists too, the choice is
  // ambiguous and "a.tsv" comes back.
  return foundCount == 1 ? found : path;
}

// The order of the tests sets the precedence: "-" and the address prefixes win over files of the
// same name, and a file under the default directory wins over the text taken as a path by itself.
// The prefixes are matched case-sensitively.
SmartSourceResolution getSmartSourceSpec(const std::string& defaultDirectory,
                                         const std::string& defaultFileName,
                                         const std::string& specText) {
  if (defaultFileName.empty() && specText.empty()) return SmartSourceError{NoSpecGiven{}};
  if (specText == "-") return SmartSourceSpec{Stdin{}};
  if (specText.starts_with("http://")) return SmartSourceSpec{Http{specText}};
  if (specText.starts_with("https://")) return SmartSourceSpec{Https{specText}};
  std::string candidate =
      findCompressedVariant(compressionExtensions, support::joinPath(defaultDirectory, specText));
  // The candidate may be a path that does not exist, so it needs its own test. Compression
  // suffixes are tried for this joined path but not for the bare text below.
  if (support::fileExists(candidate)) return SmartSourceSpec{FilePathSpec{candidate}};
  if (support::fileExists(specText)) return SmartSourceSpec{FilePathSpec{specText}};
  if (support::directoryExists(defaultDirectory)) return SmartSourceError{NoFile{candidate}};
  return SmartSourceError{NoDirectory{specText}};
}

std::string recoverPath(const SmartSourceSpec& spec) {
  struct Visitor {
    std::string operator()(const Stdin&) const { return "-"; }
    std::string operator()(const FilePathSpec& file) const { return file.path; }
    std::string operator()(const Http& http) const { return support::redactUrlCredentials(http.url); }
    std::string operator()(const Https& https) const { return support::redactUrlCredentials(https.url); }
    std::string operator()(const GitSpec& git) const { return git.first + ":" + git.second; }
    std::string operator()(const NoSource&) const { unexpectedSourceCase("NoSource has no path"); }
  };
  return std::visit(Visitor{}, spec);
}

// Works on code points, not bytes, so a multi-byte character becomes one decimal escape.
std::string quoteSourceText(std::string_view text) {
  std::u32string codePoints = support::decodeUtf8Lenient(text);
  std::string quoted = "\"";
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    char32_t c = codePoints[i];
    // Zero at the end of the text is neither a digit nor "H", so no separator follows the last
    // character.
    char32_t next = i + 1 < codePoints.size() ? codePoints[i + 1] : 0;
    if (c == U'"') {
      quoted += "\\\"";
    } else if (c == U'\\') {
      quoted += "\\\\";
    } else if (c == 127) {
      quoted += "\\DEL";
    } else if (c > 127) {
      quoted += "\\" + std::to_string(static_cast<std::uint32_t>(c));
      // A following digit would read as part of the number: code 233 followed by "5" is written
      // \233\&5, not \2335.
      if (next >= U'0' && next <= U'9') quoted += "\\&";
    } else if (c < 32) {
      quoted += '\\';
      quoted += controlName(c);
      // Code 14 is written \SO, and a following "H" would turn it into \SOH, the form of code 1.
      if (c == 14 && next == U'H') quoted += "\\&";
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += '"';
  return quoted;
}

std::string showSmartSourceSpec(const SmartSourceSpec& spec) {
  struct Visitor {
    std::string operator()(const Stdin&) const { return "Stdin"; }
    std::string operator()(const FilePathSpec& file) const {
      return "FilePathSpec " + quoteSourceText(file.path);
    }
    std::string operator()(const Http& http) const {
      return "Http " + quoteSourceText(support::redactUrlCredentials(http.url));
    }
    std::string operator()(const Https& https) const {
      return "Https " + quoteSourceText(support::redactUrlCredentials(https.url));
    }
    std::string operator()(const GitSpec& git) const {
      return "GitSpec " + quoteSourceText(git.first) + " " + quoteSourceText(git.second);
    }
    std::string operator()(const NoSource&) const { return "NoSource"; }
  };
  return std::visit(Visitor{}, spec);
}

support::ByteSourcePtr smartSource(const SmartSourceSpec& spec) {
  struct Visitor {
    support::ByteSourcePtr operator()(const Stdin&) const { return support::openStdinBytes(); }
    support::ByteSourcePtr operator()(const FilePathSpec& file) const {
      return support::openFileBytes(file.path);
    }
    support::ByteSourcePtr operator()(const Http& http) const { return support::httpGet(http.url); }
    support::ByteSourcePtr operator()(const Https& https) const { return support::httpGet(https.url); }
    support::ByteSourcePtr operator()(const GitSpec&) const {
      // The failure sits inside the lazy source, so making the stream succeeds and the error comes
      // when it is opened. The lambda states its return type because a body that returns nothing
      // would otherwise deduce void.
      return support::lazyByteSource(
          []() -> support::ByteSourcePtr { unexpectedSourceCase("GitSpec cannot be opened"); },
          "GitSpec");
    }
    support::ByteSourcePtr operator()(const NoSource&) const {
      // Unlike the case above, this raises an ordinary exception that a caller can catch.
      return support::lazyByteSource(
          []() -> support::ByteSourcePtr { throw std::runtime_error("should not be here"); },
          "NoSource");
    }
  };
  return std::visit(Visitor{}, spec);
}

support::ByteSourcePtr openDecompressed(const SmartSourceSpec& spec) {
  return support::autoDecompress(smartSource(spec));
}

}  // namespace vantu
