#pragma once

// The plain line-by-line command: the score of every item of the single output, one
// tab-separated row per item.

#include <optional>
#include <string>

#include "vantu/inputs/options.hpp"

namespace vantu {

// --line-by-line: the input header read first (NoHeaderFile before anything else), then
// the scored items of the main metric in the order asked for (openScoredLines), with
// --filter only those that carry the feature (filterItemsByFeature, references resolved),
// one row each on standard output: the score ("%f"), the input, the expected and the
// output text, TABs inside them written "<tab>". In file order each row goes out as its
// item is scored, so the rows before a failing line stay written; a sorted order, or a
// filter with --cartesian, reads and scores everything first.
void runLineByLine(ResultOrdering ordering, const std::optional<std::string>& featureFilter,
                   const VantuSpecification& specification, const BlackBoxDebuggingOptions& options);

}  // namespace vantu
