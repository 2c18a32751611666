#pragma once

// The rows of the marked line-by-line output: per item its score and its three texts cut
// into spans and rendered for the terminal, one row per line.

#include <ostream>
#include <string>

#include "support/stream.hpp"
#include "vantu/line_by_line/marking_spans.hpp"
#include "vantu/line_by_line/span_colouring.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The row of an item without its line end: the score ("%f"), then a TAB and the rendered
// spans of the input, of the expected and of the output text.
void appendMarkedRow(std::string& row, ChunkRenderer renderer, const SpanLineRecord& record);

// Writes the row of every record, each followed by a LINE FEED, in the order of the
// stream. The records are read a few thousand at a time and their rows made together on
// `threads` threads (one when the cutting has a tokenizer, whose patterns are not to be
// shared); the bytes are the same whatever the number. The rows of the records read
// before a failure of the stream are written before the failure is passed on.
void writeMarkedRows(support::Stream<LineRecordView>& records, const SpanCutting& cutting, ChunkRenderer renderer,
                     std::ostream& out, unsigned threads);

}  // namespace vantu
