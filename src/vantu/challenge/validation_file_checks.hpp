#pragma once

// The checks that validation runs on the text of one challenge file, and the one way it
// reads a file: the bytes decompressed by their leading bytes, checked as strict UTF-8,
// split into lines at line feeds (a carriage return stays in its line).

#include <cstdint>
#include <string>

#include "support/line_stream.hpp"

namespace vantu {

// The text of a challenge file, opened at the first read. Corrupt compressed data raise
// the decompressor's InputError, bytes that are not UTF-8 support::InvalidUtf8.
support::ByteSourcePtr openChallengeText(const std::string& path);

// What one reading of a file finds, for the checks that follow.
struct FileSurvey {
  bool carriageReturn = false;  // a U+000D anywhere
  bool spaceSuffix = false;     // a line whose last character is U+0020
  bool varyingColumns = false;  // lines with different numbers of TAB-separated columns
  std::uint64_t lineCount = 0;  // line feeds, plus one for a last line without one
};

// Reads the whole file once (errors of reading come out before any finding).
FileSurvey surveyChallengeFile(const std::string& path);

// The file must be a regular file (symbolic links followed; NotARegularFile) of a size
// that is not 0 (EmptyFile; the stored size, nothing decompressed), with no carriage
// return (CharacterCRDetected) and then no line ending with a space (SpaceSuffixDetect)
// anywhere. Returns what the reading found.
FileSurvey checkFileText(const std::string& path);

// Validation checks what will be published, which a link out of the challenge is not:
// LeadsOutOfTheChallenge when `path`, its links followed, lies outside the challenge
// directory (its links followed too). Nothing is read; a path that does not resolve is
// left to the checks that follow.
void refuseLinkOutOfChallenge(const std::string& challengeDirectory, const std::string& path);

// VaryingNumberOfColumns when the lines of the surveyed file differ in their number of
// columns.
void checkColumnCount(const std::string& path, const FileSurvey& survey);

}  // namespace vantu
