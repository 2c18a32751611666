#pragma once

// Path texts as the sources and challenge directories use them: joined with "/", split at
// the last "/" or ".", and tested for a file or a directory.

#include <string>
#include <string_view>

namespace vantu::support {

// Appends `text` after a "/" (none after an empty directory or one ending in "/"); an
// empty text leaves the directory, an absolute text replaces it.
std::string joinPath(const std::string& directory, const std::string& text);
// The text after the last "/", or the whole path when it has none.
std::string_view lastPathComponent(std::string_view path);
// From the last "." of the last component on (".gz" for "a/.gz"), or empty.
std::string pathExtension(std::string_view path);
// Exists (links followed) and is not a directory; errors of the test count as absence.
bool fileExists(const std::string& path);
// Exists (links followed) and is a directory; errors of the test count as absence.
bool directoryExists(const std::string& path);

}  // namespace vantu::support
