/*
 * The joining and splitting functions treat a path as plain text and leave the disk alone, while
 * the two tests ask the file system through `std::error_code`, so a failing query gives false
 * instead of an exception.
 */
#include "support/paths.hpp"

#include <filesystem>
#include <system_error>

namespace vantu::support {

std::string joinPath(const std::string& directory, const std::string& text) {
  if (text.empty()) return directory;
  if (text.front() == '/' || directory.empty()) return text;
  if (directory.back() == '/') return directory + text;
  return directory + "/" + text;
}

// The result views the caller's characters and must not outlive them; "a/b/" gives an empty text.
std::string_view lastPathComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string pathExtension(std::string_view path) {
  // Dots in directories don't count: "a.d/c" gives nothing, "x.tar.gz" gives ".gz".
  const std::string_view lastComponent = lastPathComponent(path);
  std::size_t dot = lastComponent.rfind('.');
  if (dot == std::string_view::npos) return "";
  return std::string(lastComponent.substr(dot));
}

bool fileExists(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return false;
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool directoryExists(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::is_directory(status);
}

}  // namespace vantu::support
