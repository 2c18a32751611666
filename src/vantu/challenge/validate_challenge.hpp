#pragma once

// Challenge validation: checks in a fixed order that a directory is a well-formed
// challenge and raises the first failure found.

#include <iosfwd>
#include <string>

#include "vantu/inputs/options.hpp"

namespace vantu {

// The three lines printed, in this order, for a training directory with an old-style
// training file.
extern const char* const oldStyleTrainWarning[3];

// Validates the challenge directory (its path used as given in every path reported)
// against the run's specification: the directory; config.txt, .gitignore and README.md;
// a scheme of priority 1; the text of those three files; then each test directory in
// name order (its one input and one expected file with their text, their columns where
// the first scheme's metric needs fixed ones, equal line counts, no output files, the best
// possible value); last, the "train" directory. Returns normally when the challenge
// passes; writes the old-style training warning on `out` and the errors of directory
// searches on `errors`.
void validateChallenge(const std::string& challengeDirectory, const VantuSpecification& specification,
                       std::ostream& out, std::ostream& errors);

}  // namespace vantu
