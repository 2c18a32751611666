#pragma once

// The scored items of one data source: the stream at the head of every line-by-line
// command.

#include <span>
#include <vector>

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
// Each file is read ahead on a thread of its own. The items are shown (preprocessed) and
// scored a job of about a thousand at a time, several jobs at once on `threads` threads
// while the records of the earlier ones are handed out: by default only when the first
// thousand items, scored on this thread, show that this is the larger part of the
// work (for BLEU, not for a number per line), else all on this thread; OnEveryThread from
// the first item. The records, their order and the place of every failure are the same
// whatever the number of threads (a failure comes after the records of every earlier
// item).
enum class ScoringSpread { WhenWorthIt, OnEveryThread };
support::StreamPtr<LineRecordView> scoredLineSource(const Metric& metric, const DataSource& dataSource,
                                                    unsigned threads,
                                                    ScoringSpread spread = ScoringSpread::WhenWorthIt);

// The records of one item, one per output. Valid until the next pull.
using CandidateList = std::span<const LineRecordView>;

// The candidate lists of the items: the k-th holds the k-th record of each stream, in
// the order of the streams, which are pulled in that order. When a stream ends, every
// other one is still read to its end (its records dropped) before the list stream ends,
// so that a surplus or missing line of any output is reported wherever it lies.
support::StreamPtr<CandidateList> zipCandidates(std::vector<support::StreamPtr<LineRecordView>> streams);

// The scored items of several outputs of one test set (`outputs` in place of the data
// source's own): zipCandidates of the scoredLineSource streams of the data source with
// each output, in order. Without a feature filter (which may keep other items of each
// output) in one pass: the input and expected files read once, the input and expected
// texts of an item selected and preprocessed once for all its outputs, and an item's
// outputs scored together, on `threads` threads as scoredLineSource decides; the same
// lists and the same failure in the same place.
support::StreamPtr<CandidateList> scoredCandidateSource(const Metric& metric, const DataSource& dataSource,
                                                        const std::vector<SmartSourceSpec>& outputs, unsigned threads,
                                                        ScoringSpread spread = ScoringSpread::WhenWorthIt);

// How the one-line test set of an item of the data source reads its raw lines, for the
// metric: the item selectors of the data source's line sources; as preprocessing, the
// data source's for the input, and for the expected and output texts only when the
// metric preprocesses them.
OneLineReading oneLineReading(const Metric& metric, const DataSource& dataSource);

}  // namespace vantu
