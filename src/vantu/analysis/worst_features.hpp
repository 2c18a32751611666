#pragma once

// The worst-features commands: the ranking of the features of the single output's
// items that go with bad scores (--worst-features), or with a worsening of the score
// from a second output to the main one (--most-worsening-features OTHER-OUT).

#include <string>

#include "vantu/inputs/options.hpp"

namespace vantu {

// The order in which the items are ranked: best first for FirstTheBest (--reverse-sort),
// worst first otherwise.
ResultOrdering worstFeaturesOrdering(ResultOrdering ordering);

// --worst-features: the input header read first (NoHeaderFile before anything else),
// then the scored items of the main metric ranked in worstFeaturesOrdering, with the
// references resolved, and one row per feature on standard output (printFeatureRows).
// Nothing is printed before the last item is read, so a failure leaves no row.
void runWorstFeatures(ResultOrdering ordering, const VantuSpecification& specification,
                      const BlackBoxDebuggingOptions& options);

// --most-worsening-features OTHER-OUT: the same over the pairs of the second output
// (openSecondOutputPairs, both outputs read to their ends), each item scored by its
// change of score (main output minus OTHER-OUT) and cut by the main output's texts; the
// --references file is not read.
void runMostWorseningFeatures(ResultOrdering ordering, const std::string& otherOut,
                              const VantuSpecification& specification, const BlackBoxDebuggingOptions& options);

}  // namespace vantu
