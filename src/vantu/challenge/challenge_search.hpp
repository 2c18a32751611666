#pragma once

// How validation finds what it checks: a one-level search that looks at a start path and
// its direct entries, each typed by its own status (a symbolic link is never a directory
// or a regular file), with filters by type and name pattern.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "support/name_pattern.hpp"

namespace vantu {

enum class EntryType {
  RegularFile,
  Directory,
  Other,  // a symbolic link, a pipe, a device, a socket
};

// Accepts an entry of one type whose last path component matches one of the patterns.
class EntryFilter {
 public:
  EntryFilter(EntryType type, const std::vector<std::string>& patterns);
  bool accepts(std::string_view path, EntryType type) const;

 private:
  EntryType type_;
  std::vector<support::NamePattern> patterns_;
};

// The start path itself, when the filter accepts it, then the accepted entries of its
// listing (without "." and "..") in ascending byte order of their names; directories are
// not entered. A path is the start joined with the name. A status that cannot be read or
// a directory that cannot be listed writes "PATH: reason" on `errors` and counts as
// absent (empty).
std::vector<std::string> findTopLevel(const std::string& start, const EntryFilter& filter, std::ostream& errors);

// Directories named "dev-*" or "test-*".
const EntryFilter& testDirectoryFilter();
// Regular files named "in.tsv", "expected.tsv", "train.tsv", "out*.tsv", each also with
// ".gz", ".xz" or ".bz2" appended.
const EntryFilter& inputFileFilter();
const EntryFilter& expectedFileFilter();
const EntryFilter& trainFileFilter();
const EntryFilter& outputFileFilter();

// The one input (expected) file directly in a directory. None raises NoInputFile
// (NoExpectedFile) for the directory joined with "in.tsv" ("expected.tsv"); several raise
// TooManyInputFiles (TooManyExpectedFiles) with all of them, in search order.
std::string theOneInputFile(const std::string& directory, std::ostream& errors);
std::string theOneExpectedFile(const std::string& directory, std::ostream& errors);

}  // namespace vantu
