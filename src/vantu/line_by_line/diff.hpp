#pragma once

// The diff of two outputs: the items on which a second output (OTHER-OUT) changed both
// the output text and the score, with the change of score.

#include <optional>
#include <string>

#include "vantu/inputs/options.hpp"

namespace vantu {

// --diff OTHER-OUT: the input header read first (NoHeaderFile before anything else),
// then the pairs of openSecondOutputPairs in the order asked for, the unchanged ones
// dropped, with --filter only those whose main-output record carries the feature
// (filterPairsByFeature), one row each on standard output: the change of score ("%f", main output minus
// OTHER-OUT), the input, the expected text, OTHER-OUT's output and the main output, TABs
// inside them written "<tab>". The --references file is not read.
void runDiff(ResultOrdering ordering, const std::optional<std::string>& featureFilter, const std::string& otherOut,
             const VantuSpecification& specification, const BlackBoxDebuggingOptions& options);

}  // namespace vantu
