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
// It reads the input, expected and output files in step. A position whose three lines the data source's filter rejects is
// skipped before numbering, so the items are numbered 1, 2, ... (64-bit) among those
// that pass. Each item is scored alone (ItemScorer) on the texts it shows: the raw
// lines, or with the show-preprocessed flag the preprocessed input and, for a metric
// whose expected and output texts are preprocessed (isPreprocessable), those too; the
// score is the same either way, the flag only decides what is shown.
//
// Errors end the stream where they are met, after the records of every earlier item:
// TooFewLines / TooManyLines where the output ends before or after the expected data,
// then TooFewLinesInInput / TooManyLinesInInput for the input, and the errors of the
// item's evaluation (UnexpectedData with the item's number). Three empty files give an
// empty stream. Building the stream opens nothing; each file is opened at the first pull
// and released when the stream ends or is dropped.
//
// The items are read a few thousand ahead and scored together: with `threads` 0 on the
// threads of the machine when scoring is the larger part of the work (for BLEU, not for
// a number per line), otherwise on exactly `threads` threads. The records, their order
// and the place of every failure are the same whatever the number of threads (a failure
// comes after the records of every earlier item).
support::StreamPtr<LineRecordView> scoredLineSource(const Metric& metric, const DataSource& dataSource,
                                                    unsigned threads = 0);

// How the one-line test set of an item of the data source reads its three texts, for the
// metric: the item selectors of the data source's line sources; as preprocessing, for the
// input none when the shown text is already preprocessed and the data source's
// otherwise, for the expected and output texts the data source's only when the metric
// preprocesses them and the shown texts are raw.
OneLineReading oneLineReading(const Metric& metric, const DataSource& dataSource);

}  // namespace vantu
