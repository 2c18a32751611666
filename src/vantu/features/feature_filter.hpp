#pragma once

// --filter FEATURE of the line-by-line commands: only the items that carry a feature
// whose text (renderLineFactor) is exactly the given text pass.
//
// An item's line factors are its unary factors (every factor that the extraction gives,
// numerical ones included) and, with --cartesian, the Cartesian pairs of those of its
// existential factors that occur, counted over all items that reach the filter, at
// least cartesianFrequencyThreshold times. Without --cartesian the filter streams, one
// item at a time; with it, it reads every item (and so scores them) before the first
// passes, holding them all, and the items that pass keep their order.

#include <optional>
#include <string>

#include "support/stream.hpp"
#include "vantu/features/factor_extraction.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The scored items whose factors (appendRecordFactors, cut as `extraction` says, with
// its options' --cartesian setting and thresholds) have the feature. Without a feature
// text the stream itself, untouched: nothing is extracted. The items are tested a batch
// at a time on `threads` threads (one with a tokenizer, whose patterns are not to be
// shared), with what one thread would give.
support::StreamPtr<LineRecordView> filterItemsByFeature(const std::optional<std::string>& featureText,
                                                        FactorExtraction extraction,
                                                        support::StreamPtr<LineRecordView> records,
                                                        unsigned threads);

// The same for the pairs of a diff, by the factors of the main output's record (the
// second of the pair: its input, expected and output texts); `extraction` resolves no
// references there.
support::StreamPtr<RecordPairView> filterPairsByFeature(const std::optional<std::string>& featureText,
                                                        FactorExtraction extraction,
                                                        support::StreamPtr<RecordPairView> pairs,
                                                        unsigned threads);

}  // namespace vantu
