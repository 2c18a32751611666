#pragma once

// The records that the line-by-line commands pass between their stages: the scored item
// (LineRecord), the two records of one item in a diff (RecordPair), the spans of a marked
// row, and the aggregate that the worst-features ranking gathers per featuroid.
//
// The streams hand out views (LineRecordView, RecordPairView): their texts lie in the
// stream's own buffers or in the reader's chunk and stay valid until the stream is pulled
// again. A stage that keeps a record longer keeps a LineRecord (toLineRecord).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/text_arena.hpp"
#include "vantu/evaluation/evaluation_context.hpp"

namespace vantu {

// One scored item of an output: its texts as shown to the user (raw, or preprocessed
// with --show-preprocessed), its number in the data source (from 1) and the metric's
// value for the item alone, which may be NaN or infinite; and the line of the files it
// was read from, which messages about the item name (it differs from the number once a
// scheme's feature filter has dropped lines; 0 where it is not known: the number then).
struct LineRecord {
  std::string input;  // the whole input line, TABs between its columns included
  std::string expected;
  std::string output;
  RecordNumber lineNumber = 0;
  double score = 0.0;
  RecordNumber lineOfFile = 0;
};

struct LineRecordView {
  std::string_view input;
  std::string_view expected;
  std::string_view output;
  RecordNumber lineNumber = 0;
  double score = 0.0;
  RecordNumber lineOfFile = 0;
};

// The line of the files that a message about the record names.
inline RecordNumber lineNamedFor(const LineRecordView& record) {
  return record.lineOfFile != 0 ? record.lineOfFile : record.lineNumber;
}

LineRecord toLineRecord(const LineRecordView& view);
LineRecordView viewOf(const LineRecord& record);

// The record with its texts kept in the arena, side by side: valid as long as the arena.
// A stage that holds many records keeps them so, with one allocation per chunk of texts.
LineRecordView keepRecord(support::TextArena& arena, const LineRecordView& record);

// The two records of one item in a diff: first the one scored on the second output
// (OTHER-OUT), then the one scored on the main output. Its change of score is the
// second's score minus the first's: the main output minus the second output.
struct RecordPair {
  LineRecord first;
  LineRecord second;
};

struct RecordPairView {
  LineRecordView first;
  LineRecordView second;
};

RecordPair toRecordPair(const RecordPairView& view);
RecordPairView viewOf(const RecordPair& pair);

// The pair with its texts kept in the arena; the input and expected texts that the two
// records share are kept once.
RecordPairView keepPair(support::TextArena& arena, const RecordPairView& pair);

// ---- marked rows ----

// A piece of a printed text shown plain.
struct UnmarkedSpan {
  std::string text;
  friend bool operator==(const UnmarkedSpan&, const UnmarkedSpan&) = default;
};
// A token that belongs to a worst feature; the feature's p-value chooses its colour.
struct MarkedSpan {
  double pValue = 0.0;
  std::string text;
  friend bool operator==(const MarkedSpan&, const MarkedSpan&) = default;
};
using LineSpan = std::variant<UnmarkedSpan, MarkedSpan>;

// One item of the marked line-by-line output: its three texts cut into spans, and its
// score; no line number.
struct SpanLineRecord {
  std::vector<LineSpan> inputSpans;
  std::vector<LineSpan> expectedSpans;
  std::vector<LineSpan> outputSpans;
  double score = 0.0;
};

// ---- featuroid aggregates ----

// For a word-like featuroid: the sums of the ranks and of the scores of the items that
// have it, and how many items have it (at least 1).
struct ExistentialFactorAggregate {
  double rankSum = 0.0;
  double scoreSum = 0.0;
  std::uint64_t count = 0;
  friend bool operator==(const ExistentialFactorAggregate&, const ExistentialFactorAggregate&) = default;
};
// For a numerical featuroid whose field read as a number in every item so far: per item
// (one element of each list, at the same position) its rank, its score, the length of the
// field text in characters and the field's value.
struct NumericalValueAggregate {
  std::vector<double> ranks;
  std::vector<double> scores;
  std::vector<std::int64_t> lengths;
  std::vector<double> values;
  friend bool operator==(const NumericalValueAggregate&, const NumericalValueAggregate&) = default;
};
// For a numerical featuroid whose field was not a number in at least one item.
struct LengthAggregate {
  std::vector<double> ranks;
  std::vector<double> scores;
  std::vector<std::int64_t> lengths;
  friend bool operator==(const LengthAggregate&, const LengthAggregate&) = default;
};
using FeaturoidAggregate = std::variant<ExistentialFactorAggregate, NumericalValueAggregate, LengthAggregate>;

// The aggregate of two of the same featuroid: sums added (double sums, exact count);
// lists the first's followed by the second's, all lists at once, so that a position still
// holds one item. A numerical aggregate with a length aggregate, in either order, gives a
// length aggregate (the values are dropped). An existential aggregate with one of the
// other two is a program fault: "Mismatched aggregates!".
FeaturoidAggregate mergeAggregates(FeaturoidAggregate first, FeaturoidAggregate second);

}  // namespace vantu
