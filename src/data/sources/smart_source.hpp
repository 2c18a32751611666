#pragma once

// Where the data of an input comes from: the resolution of the text that names it
// (standard input "-", an http:// or https:// address, or a path, also found with a
// compression suffix), the ways back to text, and the opening as a byte stream.

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "support/line_stream.hpp"

namespace vantu {

struct Stdin {
  friend bool operator==(const Stdin&, const Stdin&) = default;
};
struct FilePathSpec {
  std::string path;
  friend bool operator==(const FilePathSpec&, const FilePathSpec&) = default;
};
struct Http {
  std::string url;
  friend bool operator==(const Http&, const Http&) = default;
};
struct Https {
  std::string url;
  friend bool operator==(const Https&, const Https&) = default;
};
// Reserved: never produced by resolution and never opened.
struct GitSpec {
  std::string first;
  std::string second;
  friend bool operator==(const GitSpec&, const GitSpec&) = default;
};
// No source at all: the input of a test set when nothing needs it.
struct NoSource {
  friend bool operator==(const NoSource&, const NoSource&) = default;
};
using SmartSourceSpec = std::variant<Stdin, FilePathSpec, Http, Https, GitSpec, NoSource>;

// The directory exists but no file was found; `path` is the path looked for.
struct NoFile {
  std::string path;
  friend bool operator==(const NoFile&, const NoFile&) = default;
};
// Neither the file nor the directory exists; `specText` is the text as the caller gave it.
struct NoDirectory {
  std::string specText;
  friend bool operator==(const NoDirectory&, const NoDirectory&) = default;
};
// Both the text naming the source and the default file name are empty.
struct NoSpecGiven {
  friend bool operator==(const NoSpecGiven&, const NoSpecGiven&) = default;
};
using SmartSourceError = std::variant<NoFile, NoDirectory, NoSpecGiven>;

// Either why the text did not resolve, or the source.
using SmartSourceResolution = std::variant<SmartSourceError, SmartSourceSpec>;

inline constexpr std::array<std::string_view, 3> compressionExtensions = {".gz", ".xz", ".bz2"};

// Resolves the text naming a source, given the directory where the file is expected and its default
// name. Only tests the file system for existence; never opens anything.
SmartSourceResolution getSmartSourceSpec(const std::string& defaultDirectory,
                                         const std::string& defaultFileName,
                                         const std::string& specText);

// The path itself when it exists or already ends in one of the suffixes; otherwise the one
// variant with a suffix appended that exists; the path unchanged when none or several do.
std::string findCompressedVariant(const std::array<std::string_view, 3>& suffixes,
                                  const std::string& path);

// The text that names the source, for labels and output names: "-", the path, or the
// address with any user name and password shown as "***". Fails for NoSource.
std::string recoverPath(const SmartSourceSpec& spec);

// The text form by which outputs are ordered: Stdin, FilePathSpec "path", Http "url" (the
// address with credentials shown as "***"), ...
std::string showSmartSourceSpec(const SmartSourceSpec& spec);

// A text between double quotes with the escapes of the text form ("\"", "\\", "\DEL",
// decimal codes above 127, "\n", "\NUL", ... and "\&" where a digit or H would run on).
std::string quoteSourceText(std::string_view text);

// The bytes of a source, opened at the first read: standard input (never closed), a file,
// or a download. Decompression is a separate stage (support::autoDecompress). Opening
// NoSource fails with "should not be here"; GitSpec cannot be opened.
support::ByteSourcePtr smartSource(const SmartSourceSpec& spec);

// The usual head of a pipeline: smartSource followed by autoDecompress.
support::ByteSourcePtr openDecompressed(const SmartSourceSpec& spec);

}  // namespace vantu
