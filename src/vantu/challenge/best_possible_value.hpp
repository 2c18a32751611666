#pragma once

// The last check of a test directory (and of a training directory without an old-style
// training file): the expected data, rewritten line by line into the output that should
// score best and evaluated as a system's output would be, must reach the best possible
// value of every evaluation scheme of the challenge.

#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "support/temporary_directory.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

struct Metric;

// A value passes when it lies closer than this to the best possible value.
inline constexpr double kBestValueTolerance = 0.0001;

// |best - obtained| < tolerance; a NaN never reaches it.
bool reachesBestValue(double best, double obtained);

// Where the evaluation of a checked directory finds its expected data: the challenge part
// (the path before the last component: "." when there is none, trailing "/" removed
// unless it is all "/") and the test name (the last component).
struct CheckedDirectory {
  std::string challengePart;
  std::string testName;
};
CheckedDirectory splitCheckedDirectory(const std::string& directory);

// Writes the file that `createCopy` creates (once the expected file is open) from the
// expected file: every line replaced by the metric's best output line and followed by a
// line feed. Streams; both files are closed on return.
void copyExpectedAsOutput(const std::string& expectedFile, const std::function<support::FileSink()>& createCopy,
                          const Metric& metric);

// The copy of a test directory's expected file for the first scheme, made ahead of the
// best-value check (while the directory's files are checked): its temporary directory, or
// the failure that making it met, raised where the check would have made the copy.
struct PreparedBestValueCopy {
  std::string expectedFile;
  std::unique_ptr<support::TemporaryDirectory> root;
  std::exception_ptr failure;
};
// Nothing when the directory has no one expected file (its search reports nothing).
std::optional<PreparedBestValueCopy> prepareBestValueCopy(const VantuSpecification& specification,
                                                          const std::string& directory);

// For every scheme in order, whatever its priority: the copy of the directory's one
// expected file ("expected.tsv" plain or compressed; none: NoExpectedFile, several:
// TooManyExpectedFiles) in a private temporary directory, evaluated by a copy of the
// specification that holds this scheme alone; a value that misses the best possible value
// raises BestPossibleValueNotObtainedWithExpectedData. The temporary directory is removed
// on every way out; nothing is written into the challenge.
// With `prepared`, the first scheme's copy is that one, when it is of the same expected
// file; it is removed once evaluated.
void checkBestPossibleValue(const VantuSpecification& specification, const std::string& directory,
                            std::ostream& errors, std::optional<PreparedBestValueCopy>* prepared = nullptr);

}  // namespace vantu
