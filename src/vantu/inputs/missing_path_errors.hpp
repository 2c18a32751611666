#pragma once

// The errors of a missing file or directory of a challenge's layout. Each throws
// VantuException with its case and the path unchanged; the message is the case's
// sentence, ": " and the path between backquotes.

#include <string>

namespace vantu {

[[noreturn]] void throwNoInputFile(const std::string& path);
[[noreturn]] void throwNoOutFile(const std::string& path);
[[noreturn]] void throwNoOutDirectory(const std::string& path);
[[noreturn]] void throwNoOutTestDirectory(const std::string& path);
[[noreturn]] void throwNoExpectedFile(const std::string& path);
[[noreturn]] void throwNoExpectedDirectory(const std::string& path);
[[noreturn]] void throwNoExpectedTestDirectory(const std::string& path);
[[noreturn]] void throwNoHeaderFile(const std::string& path);

}  // namespace vantu
