#pragma once

// The oracle over several outputs of one test set: item by item, the line of whichever
// output scores best against the expected data (--oracle-item-based with --alt-out-file).

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "support/stream.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/metrics/metric_ordering.hpp"
#include "vantu/scoring/line_records.hpp"
#include "vantu/scoring/scored_line_source.hpp"

namespace vantu {

struct Metric;

// Written when --oracle-item-based is given without any --alt-out-file.
inline constexpr std::string_view noAltOutputsMessage = "no alternative outputs given, use --alt-out-file option";

// --oracle-item-based, in this order: the main scheme ("no metric given"), the single
// data source with its input file (the errors of the data-source collection, then
// UnexpectedMultipleOutputs), the alternative outputs (none given is noAltOutputsMessage;
// a name that does not resolve is dropped without a word), standard input refused when
// two sources would read it. Then for every item the output text of the best candidate
// (selectBestRecord), as read (or preprocessed with --show-preprocessed), followed by a
// line feed. The lines of the items before a failing one stay written.
void runOracleItemBased(const VantuSpecification& specification, std::ostream& out);

// The resolution of every alternative name, in order, as the second output of --diff
// resolves it: under the base directory (default name "out.tsv", also with ".gz", ".xz"
// and ".bz2" appended), then as a path of its own; "-" is standard input, an http(s)
// address is downloaded. Touches no file but to test that it exists.
std::vector<SmartSourceResolution> resolveAltOutputs(const std::string& baseDirectory,
                                                     const std::vector<std::string>& names);

// The candidate lists of the data source (already prepared for the main scheme): the
// records of an item of its output, then of each alternative output in the order of
// --alt-out-file; what zipCandidates gives over the scored items of the data source and
// of the same data source with each alternative output in place of its own. Read in one
// pass over the files (scoredCandidateSource) and scored on `threads` threads; with a
// feature filter, which may keep other items of each output, each stream reads the
// input and expected files for itself.
support::StreamPtr<CandidateList> oracleCandidateSource(const Metric& metric, const DataSource& oracleData,
                                                        const std::vector<SmartSourceSpec>& alternatives,
                                                        unsigned threads);

// The first candidate, replaced by each later one that laterValueWins over it: among
// equal scores the last wins, a NaN never wins, and a NaN first candidate stays.
const LineRecordView& selectBestRecord(MetricOrdering direction, CandidateList candidates);

// For every candidate list, the output text of its best record and a line feed.
void writeOutputTexts(MetricOrdering direction, support::Stream<CandidateList>& candidates, std::ostream& out);

}  // namespace vantu
