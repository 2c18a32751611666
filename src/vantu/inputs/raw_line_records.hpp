#pragma once

// The input, expected and output lines of the line-by-line commands, read in step.

#include <memory>
#include <optional>
#include <string>

#include "support/stream.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/results.hpp"

namespace vantu {

// The input, expected and output lines of one step, exactly as the line streams give
// them: `Got` of a line, or `Done` where that source has run out (never `Wrong`).
struct RawLineRecord {
  SourceItem<std::string> input;
  SourceItem<std::string> expected;
  SourceItem<std::string> output;
};

using RawLineRecordStream = support::Stream<RawLineRecord>;

// The records of the line-by-line commands. Each step reads the next line of the input,
// then of the expected, then of the output source (so they open in that order at the
// first step); a step where all three have a line passes only when the filter accepts
// the raw lines (no selection, no preprocessing), and is dropped without a trace
// otherwise. The step in which a source runs out is the last record, never filtered, with
// `Done` for every source that ran out; nothing more is read after it. Of the line
// sources only the line streams are used; nothing is opened before the first `next()`.
std::unique_ptr<RawLineRecordStream> itemsFromLineSource(const Filter& filter, const LineSource& input,
                                                         const LineSource& expected,
                                                         const LineSource& output);

}  // namespace vantu
