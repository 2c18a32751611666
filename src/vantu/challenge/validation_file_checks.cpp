/*
 * Checks the text of a challenge file and whether its path stays inside the challenge.
 * checkFileText looks at the file's status first, then has the file surveyed in one pass that only
 * records findings. They become exceptions after the reading has ended, so an error of reading or
 * decoding comes out ahead of them. Varying columns do not fail there: the flag stays in the
 * returned survey until a caller passes it to checkColumnCount.
 */
#include "vantu/challenge/validation_file_checks.hpp"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include "support/byte_words.hpp"
#include "support/decompress.hpp"
#include "support/strict_utf8.hpp"
#include "vantu/challenge/validation_exception.hpp"

namespace vantu {

namespace {

// The lines of a file surveyed a block at a time.
constexpr std::size_t kSurveyBlock = 4096;

// What the survey looks for in a line, counted in one pass over its bytes.
struct LineBytes {
  std::size_t tabs = 0;
  bool carriageReturn = false;
};

// Takes eight bytes at a time, then the remaining zero to seven singly: a line of 19 bytes is two
// words and three bytes. The tab count needs byteBits to set exactly one bit for each matching
// byte, since popcount adds them up.
LineBytes lineBytes(std::string_view line) {
  std::size_t tabs = 0;
  std::uint64_t carriageReturns = 0;
  std::size_t position = 0;
  for (; position + 8 <= line.size(); position += 8) {
    std::uint64_t word = 0;
    // Copied because a line may start at an address not aligned for a 64-bit read.
    std::memcpy(&word, line.data() + position, 8);
    tabs += static_cast<std::size_t>(std::popcount(support::byteBits(word, '\t')));
    carriageReturns |= support::byteBits(word, '\r');
  }
  for (; position < line.size(); ++position) {
    tabs += line[position] == '\t' ? 1 : 0;
    carriageReturns |= line[position] == '\r' ? 1 : 0;
  }
  return {tabs, carriageReturns != 0};
}

// The path with every link resolved, or nothing when it does not resolve.
std::optional<std::string> resolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// Compares text only, so both paths must be resolved already. The slash test keeps /data/ch2 out
// of /data/ch, while /data/ch itself and /data/ch/in.tsv are within. The root is handled apart
// because its own slash is the end of the prefix.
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
  // Decompression lies inside the UTF-8 check, as the check is meant for the text and compressed
  // bytes would fail it.
  return support::strictUtf8(support::autoDecompress(support::openFileBytes(path)));
}

FileSurvey surveyChallengeFile(const std::string& path) {
  FileSurvey survey;
  support::LineReader reader(openChallengeText(path));
  support::LineBlocks lines(reader, kSurveyBlock);
  std::optional<std::size_t> firstColumnCount;
  while (const std::optional<std::string_view> next = lines.next()) {
    const std::string_view line = *next;
    ++survey.lineCount;
    const LineBytes bytes = lineBytes(line);
    if (bytes.carriageReturn) survey.carriageReturn = true;
    // A carriage return stays in its line, so a line ending in a space and a carriage return sets
    // only the other flag.
    if (!line.empty() && line.back() == ' ') survey.spaceSuffix = true;
    // An empty line counts as one column, so it makes the columns vary in a file whose first line
    // has two.
    const std::size_t columns = bytes.tabs + 1;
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
  // This must come before the survey, since opening a FIFO can wait for a writer and a device may
  // never end.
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
