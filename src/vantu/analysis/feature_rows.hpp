#pragma once

// The rows of the worst-features reports: one per ranked feature, the feature's text,
// the count, the mean score ("%0.8f") and the p-value ("%0.20f"), separated by TABs.

#include <ostream>
#include <string>

#include "support/stream.hpp"
#include "vantu/features/factors.hpp"

namespace vantu {

// The row of a feature, without its line end.
void appendFeatureRow(std::string& row, const FeatureWithPValue& feature);

// Writes the row of every feature of the stream, each followed by a line feed, and
// nothing else: an empty ranking writes nothing. The rows are made a batch at a time on
// `threads` threads.
void printFeatureRows(support::Stream<FeatureWithPValue>& features, std::ostream& out, unsigned threads);

}  // namespace vantu
