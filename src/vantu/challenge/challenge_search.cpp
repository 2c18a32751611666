/*
 * Searches a start path and its direct entries for those whose type and last name component fit a
 * filter, and picks from the result the single input or expected file of a directory. Each path is
 * typed by lstat and then offered to the filter; names are sorted first, so the result does not
 * depend on the order in which the file system lists them. File system errors go to the caller's
 * stream and the search carries on with what it has, while a wrong number of files ends in an
 * exception.
 */
#include "vantu/challenge/challenge_search.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include <dirent.h>
#include <sys/stat.h>

#include "data/sources/smart_source.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"
#include "vantu/challenge/validation_exception.hpp"

namespace vantu {

namespace {

EntryType typeOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return EntryType::RegularFile;
  if (S_ISDIR(status.st_mode)) return EntryType::Directory;
  return EntryType::Other;
}

// The error number is a parameter because errno itself may change while the message is being
// written.
void reportError(std::ostream& errors, const std::string& path, int error) {
  errors << support::showControlCharacters(path) << ": " << std::strerror(error) << '\n';
}

// The type of the path itself, symbolic links not followed; false (and a report) when
// its status cannot be read.
bool entryType(const std::string& path, EntryType& type, std::ostream& errors) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    reportError(errors, path, errno);
    return false;
  }
  type = typeOf(status);
  return true;
}

// The names in the directory, sorted; none (and a report) when it cannot be listed.
std::vector<std::string> sortedEntryNames(const std::string& directory, std::ostream& errors) {
  std::vector<std::string> names;
  // The pointer closes the listing on every way out, also when adding a name throws; a failed
  // opendir leaves it null, and then closedir is not called.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), &::closedir);
  if (!listing) {
    reportError(errors, directory, errno);
    return names;
  }
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells the two apart, so
    // it must be cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) {
        reportError(errors, directory, errno);
        // A listing that broke off is dropped whole, so that a partial one is not taken for the
        // full directory.
        names.clear();
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // std::string compares its characters as unsigned bytes: the order of the code points.
  std::sort(names.begin(), names.end());
  return names;
}

// Makes two patterns, the plain name and the name followed by a group of alternatives: with the
// extensions .gz and .xz, "in.tsv" would give "in.tsv" and "in.tsv(.gz|.xz)".
EntryFilter compressedVariantsFilter(const std::string& pattern) {
  std::string suffixes = "(";
  for (std::string_view suffix : compressionExtensions) {
    // A size above 1 means that a suffix already follows the opening parenthesis, so the first one
    // gets no separator.
    if (suffixes.size() > 1) suffixes += '|';
    suffixes += suffix;
  }
  suffixes += ')';
  return EntryFilter(EntryType::RegularFile, {pattern, pattern + suffixes});
}

// `throwMissing` must not return, since found.front() would then read from an empty vector. A
// directory that could not be listed also ends there, after its report on `errors`.
template <typename TooMany>
std::string theOneFile(const std::string& directory, const EntryFilter& filter,
                       void (*throwMissing)(const std::string&), std::ostream& errors) {
  std::vector<std::string> found = findTopLevel(directory, filter, errors);
  if (found.empty()) throwMissing(directory);
  if (found.size() > 1) throw ValidationException(TooMany{std::move(found)});
  return found.front();
}

}  // namespace

EntryFilter::EntryFilter(EntryType type, const std::vector<std::string>& patterns) : type_(type) {
  for (const std::string& pattern : patterns) patterns_.emplace_back(pattern);
}

bool EntryFilter::accepts(std::string_view path, EntryType type) const {
  if (type != type_) return false;
  const std::string_view name = support::lastPathComponent(path);
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [name](const support::NamePattern& pattern) { return pattern.matches(name); });
}

std::vector<std::string> findTopLevel(const std::string& start, const EntryFilter& filter, std::ostream& errors) {
  std::vector<std::string> found;
  EntryType startType{};
  if (!entryType(start, startType, errors)) return found;
  // The start is tested like an entry: a start of "challenge/dev-0" is itself a result for
  // testDirectoryFilter, before anything inside it.
  if (filter.accepts(start, startType)) found.push_back(start);
  if (startType != EntryType::Directory) return found;
  for (const std::string& name : sortedEntryNames(start, errors)) {
    const std::string path = support::joinPath(start, name);
    EntryType type{};
    // An entry that vanishes between the listing and this call is reported and skipped. The filter
    // must come second, because `type` is set only when entryType returns true.
    if (entryType(path, type, errors) && filter.accepts(path, type)) found.push_back(path);
  }
  return found;
}

const EntryFilter& testDirectoryFilter() {
  // A function-local static is built once, at the first call, and that is thread-safe, so the
  // returned reference stays valid for later callers.
  static const EntryFilter filter(EntryType::Directory, {"dev-*", "test-*"});
  return filter;
}

const EntryFilter& inputFileFilter() {
  static const EntryFilter filter = compressedVariantsFilter("in.tsv");
  return filter;
}

const EntryFilter& expectedFileFilter() {
  static const EntryFilter filter = compressedVariantsFilter("expected.tsv");
  return filter;
}

const EntryFilter& trainFileFilter() {
  static const EntryFilter filter = compressedVariantsFilter("train.tsv");
  return filter;
}

const EntryFilter& outputFileFilter() {
  static const EntryFilter filter = compressedVariantsFilter("out*.tsv");
  return filter;
}

std::string theOneInputFile(const std::string& directory, std::ostream& errors) {
  return theOneFile<validation::TooManyInputFiles>(directory, inputFileFilter(), &throwValidationNoInputFile, errors);
}

std::string theOneExpectedFile(const std::string& directory, std::ostream& errors) {
  return theOneFile<validation::TooManyExpectedFiles>(directory, expectedFileFilter(),
                                                      &throwValidationNoExpectedFile, errors);
}

}  // namespace vantu
