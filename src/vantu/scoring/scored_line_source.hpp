#pragma once

// The scored items of one data source: the stream at the head of every line-by-line
// command.

#include "support/stream.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/scoring/item_scoring.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

struct Metric;

// One record per item of the data source (whose input file is resolved and which
// already carries the evaluation scheme's preprocessing and filter), in file order.
//
// It reads the input, expected and output files in step. A position whose three lines
// the data source's filter rejects is skipped before numbering, so the items are numbered
// 1, 2, ... (64-bit) among those that pass, while messages name the line of the files.
// Each item is scored alone (ItemScorer) on its raw lines, through the data source's
// selectors and preprocessing, so the score is the same whatever is shown. The texts
// shown are the raw lines; with the show-preprocessed flag, the input and, for a metric
// whose expected and output texts are preprocessed (isPreprocessable), those too are
// shown as the evaluation reads them: what the selector picked, preprocessed (the
// preprocessed line where the evaluation reads nothing of a column).
//
// Errors end the stream where they are met, after the records of every earlier item:
// TooFewLines / TooManyLines where the output ends before or after the expected data,
// then TooFewLinesInInput / TooManyLinesInInput for the input, and the errors of the
// item's evaluation (UnexpectedData naming the item's line). Three empty files give an
// empty stream. Building the stream opens nothing; each file is opened at the first pull
// and released when the stream ends or is dropped.
//
// The items are read a few thousand ahead and scored together on `threads` threads: by
// default only when the first full batch shows that scoring is the larger part of the
// work (for BLEU, not for a number per line), else on this thread; OnEveryThread from
// the first batch. The records, their order and the place of every failure are the same
// whatever the number of threads (a failure comes after the records of every earlier
// item).
enum class ScoringSpread { WhenWorthIt, OnEveryThread };
support::StreamPtr<LineRecordView> scoredLineSource(const Metric& metric, const DataSource& dataSource,
                                                    unsigned threads,
                                                    ScoringSpread spread = ScoringSpread::WhenWorthIt);

// How the one-line test set of an item of the data source reads its raw lines, for the
// metric: the item selectors of the data source's line sources; as preprocessing, the
// data source's for the input, and for the expected and output texts only when the
// metric preprocesses them.
OneLineReading oneLineReading(const Metric& metric, const DataSource& dataSource);

}  // namespace vantu
