#pragma once

// The selection of the diff: only the items whose output text and score both changed.

#include "support/stream.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// Whether the pair is kept: its output texts differ (exactly, byte for byte) and its
// scores differ as doubles (0.0 equals -0.0; a NaN on either side always differs).
bool isChangedPair(const RecordPairView& pair);

// The changed pairs of the stream, in order; the others are dropped. Without a feature
// filter the pairs go from here straight to the rows (no stage of their own is needed to
// pass all of them).
support::StreamPtr<RecordPairView> keepChangedPairs(support::StreamPtr<RecordPairView> pairs);

}  // namespace vantu
