#pragma once

// The evaluation entry: every output of a specification against every evaluation scheme,
// and the evaluation of one output (empty-output check, line sources, then the plain road
// of the dispatch or, with a number of bootstrap samples, a bootstrap road that values the
// metric on resamples of the per-item values).

#include <cstdint>
#include <optional>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/inputs/output_order.hpp"
#include "vantu/results.hpp"

namespace vantu {

struct Metric;

// Evaluates every output of the specification (outer loop) against every scheme (inner
// loop), each pair reading its files anew, and returns per output its source and one
// MetricOutput per scheme, in scheme order. The outputs are sorted stably by the natural
// order of their printed sources. The first failure ends the whole call; a number of
// bootstrap samples below 1 is refused before anything is read.
std::vector<OutputResults> evaluateSpecification(const VantuSpecification& specification);

// One metric on one output whose challenge part already carries the scheme's
// preprocessing and filter: a regular output file of size 0 raises EmptyOutput before
// anything else, and so does an output file that is no regular file (a FIFO, a device)
// when its first read gives nothing; then the plain road (dispatchMetric) or, with a
// number of samples and a metric that has one, a bootstrap road; on `threads` threads.
MetricOutput evaluateDataSource(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                                const ChallengeDataSource& challenge, const SmartSourceSpec& output,
                                unsigned threads);

// EmptyOutput for a local regular output file of 0 bytes (symbolic links followed; a
// compressed file counts by its own size). Other sources, and a path whose status cannot
// be read (its opening reports that), are not checked.
void checkOutputNotEmpty(const SmartSourceSpec& output);

}  // namespace vantu
