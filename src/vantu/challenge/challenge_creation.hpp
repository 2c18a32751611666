#pragma once

// --init: a complete sample challenge for the main metric of a specification, written
// into a directory: the tree of a challenge, README.md, config.txt, .gitignore, the
// header files and the toy training, development and test data of the metric.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vantu/challenge/sample_challenge_data.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// A sample challenge that cannot be made (refused before anything is written), or a
// directory or file of it that the file system would not create or write.
class ChallengeCreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the challenge in `directory` for the main metric of `specification`, reading
// its test name, expected file name, evaluation schemes and formatting options. Without
// `withDataFiles` the training, development and test data are left out.
//
// Everything that can be known beforehand is checked before the first directory is made:
// a metric (else "no metric given"), sample data for it, schemes that evaluation takes
// (no Mean/ of a metric without per-item scores), a test name and an expected file name
// that stay inside the challenge and under which no two files coincide, values that
// config.txt can hold, directories that can be made, and files that do not exist yet
// (else VantuException FileAlreadyThere with the path). The directory is opened and
// everything else is made below it, step by step, never through a symbolic link. Files
// are created exclusively, so an existing file is never overwritten; a failure while
// writing removes the file being written and leaves the ones before it.
void createChallenge(bool withDataFiles, const std::string& directory,
                     const VantuSpecification& specification);

// The text of config.txt: "--metric SCHEME" for every scheme, then the test name when it
// is not "test-A", the precision, the percentage flag and the header files that the
// sample has, joined by blanks (two before --test-name, --in-header and --out-header); no
// final line break. White space inside a value is escaped with a backslash so that the
// words read back as written; a value that cannot be written so (one that is not UTF-8,
// or has an odd run of backslashes before white space or at its end) raises
// ChallengeCreationError naming it.
std::string configContents(std::string_view testName, const std::vector<EvaluationScheme>& schemes,
                           const FormattingOptions& formatting, const SampleChallengeData& sample);

}  // namespace vantu
