#pragma once

// The second output of --diff and --most-worsening-features (OTHER-OUT): both outputs of
// the test set scored item by item with the main metric, the two records of each item
// paired and ordered by the change of score.

#include <optional>
#include <string>
#include <utility>

#include "support/stream.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/scoring/line_records.hpp"
#include "vantu/scoring/references_file.hpp"

namespace vantu {

// The source of OTHER-OUT: resolved under the out directory joined with the test name
// (default name "out.tsv"; also with ".gz", ".xz" and ".bz2" appended), then as a path of
// its own; "-" is standard input, an http(s) address is downloaded. NoOutFile with the
// path under the test directory when that directory exists, else with OTHER-OUT as typed.
SmartSourceSpec secondOutputSource(const VantuSpecification& specification, const std::string& otherOut);

// In this order: the single data source (input file forced), OTHER-OUT resolved,
// standard input refused when OTHER-OUT and another source both name it, the main scheme
// ("no metric given"); then the pairs (second output's record, main output's record) of
// the items of the two outputs, scored together (scoredCandidateSource, the second output
// first), through the ordering by change of score. Both outputs are read to their ends:
// when one ends first, the rest of the other is still read (giving no pairs), so a
// surplus or missing line of either output is always reported ("Too many lines in the
// output file", "Too few lines in the output file").
support::StreamPtr<RecordPairView> openSecondOutputPairs(ResultOrdering ordering, const std::string& otherOut,
                                                         const VantuSpecification& specification);

// Runs consumer(references, pairs) on openSecondOutputPairs, the references always
// absent (the --references file is not read), and returns its result.
template <typename Consumer>
decltype(auto) loadSecondOutput(ResultOrdering ordering, const std::string& otherOut,
                                const VantuSpecification& specification, Consumer&& consumer) {
  support::StreamPtr<RecordPairView> pairs = openSecondOutputPairs(ordering, otherOut, specification);
  const std::optional<References> noReferences;
  return std::forward<Consumer>(consumer)(noReferences, std::move(pairs));
}

}  // namespace vantu
