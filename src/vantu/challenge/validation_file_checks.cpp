#include "vantu/challenge/validation_file_checks.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include "support/decompress.hpp"
#include "support/strict_utf8.hpp"
#include "vantu/challenge/validation_exception.hpp"

namespace vantu {

namespace {

std::size_t columnCount(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
}

// The path with every link resolved, or nothing when it does not resolve.
std::optional<std::string> resolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

bool liesWithin(std::string_view path, std::string_view directory) {
  if (directory == "/") return true;
  return path.starts_with(directory) && (path.size() == directory.size() || path[directory.size()] == '/');
}

}  // namespace

void refuseLinkOutOfChallenge(const std::string& challengeDirectory, const std::string& path) {
  const std::optional<std::string> root = resolvedPath(challengeDirectory);
  const std::optional<std::string> target = resolvedPath(path);
  if (!root || !target || liesWithin(*target, *root)) return;
  throw ValidationException(validation::LeadsOutOfTheChallenge{path});
}

support::ByteSourcePtr openChallengeText(const std::string& path) {
  return support::strictUtf8(support::autoDecompress(support::openFileBytes(path)));
}

FileSurvey surveyChallengeFile(const std::string& path) {
  FileSurvey survey;
  support::LineReader lines(openChallengeText(path));
  std::optional<std::size_t> firstColumnCount;
  while (const std::optional<std::string_view> next = lines.next()) {
    const std::string_view line = *next;
    ++survey.lineCount;
    if (!survey.carriageReturn && line.find('\r') != std::string_view::npos) survey.carriageReturn = true;
    if (!line.empty() && line.back() == ' ') survey.spaceSuffix = true;
    const std::size_t columns = columnCount(line);
    if (!firstColumnCount) firstColumnCount = columns;
    if (columns != *firstColumnCount) survey.varyingColumns = true;
  }
  return survey;
}

FileSurvey checkFileText(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw support::InputError("Cannot read the status of `" + path + "`: " + std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) throw ValidationException(validation::NotARegularFile{path});
  if (status.st_size == 0) throw ValidationException(validation::EmptyFile{path});
  const FileSurvey survey = surveyChallengeFile(path);
  if (survey.carriageReturn) throw ValidationException(validation::CharacterCRDetected{path});
  if (survey.spaceSuffix) throw ValidationException(validation::SpaceSuffixDetect{path});
  return survey;
}

void checkColumnCount(const std::string& path, const FileSurvey& survey) {
  if (survey.varyingColumns) throw ValidationException(validation::VaryingNumberOfColumns{path});
}

}  // namespace vantu
