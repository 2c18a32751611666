/*
 * Converts scored records and diff pairs between structs that own their texts and views that
 * borrow them, and merges the aggregates of a featuroid. Texts become owned strings, borrowed
 * views of such strings, or views of bytes kept in an arena; numbers and scores are copied as they
 * are. The pair functions build on the single-record ones, and mergeAggregates works on the list
 * helpers when both sides hold lists.
 */
#include "vantu/scoring/line_records.hpp"

#include <type_traits>
#include <utility>

#include "support/fatal.hpp"

namespace vantu {

LineRecord toLineRecord(const LineRecordView& view) {
  return LineRecord{std::string(view.input), std::string(view.expected), std::string(view.output),
                    view.lineNumber, view.score, view.lineOfFile};
}

// The texts of the view point into the record's strings, so the record must outlive the view and
// keep those strings unchanged.
LineRecordView viewOf(const LineRecord& record) {
  return LineRecordView{record.input, record.expected, record.output, record.lineNumber, record.score,
                        record.lineOfFile};
}

LineRecordView keepRecord(support::TextArena& arena, const LineRecordView& record) {
  return LineRecordView{arena.keep(record.input), arena.keep(record.expected), arena.keep(record.output),
                        record.lineNumber, record.score, record.lineOfFile};
}

RecordPairView keepPair(support::TextArena& arena, const RecordPairView& pair) {
  const LineRecordView first = keepRecord(arena, pair.first);
  // Compares by content, not address, so equal texts are shared even when they arrive in different
  // buffers. The first record must already be in the arena, because the returned view may be one
  // of its texts.
  const auto shared = [&arena](std::string_view text, std::string_view kept) {
    return text == kept ? kept : arena.keep(text);
  };
  const LineRecordView second{shared(pair.second.input, first.input), shared(pair.second.expected, first.expected),
                              arena.keep(pair.second.output), pair.second.lineNumber, pair.second.score,
                              pair.second.lineOfFile};
  return RecordPairView{first, second};
}

RecordPair toRecordPair(const RecordPairView& view) {
  return RecordPair{toLineRecord(view.first), toLineRecord(view.second)};
}

RecordPairView viewOf(const RecordPair& pair) { return RecordPairView{viewOf(pair.first), viewOf(pair.second)}; }

namespace {

template <typename T>
std::vector<T> concatenated(std::vector<T> first, const std::vector<T>& second) {
  // The first list is a by-value parameter, so a caller that moves it in lets its storage be
  // reused, and only the second list's elements are copied.
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The ranks, scores and lengths of a numerical or length aggregate, one after the other.
template <typename Aggregate>
LengthAggregate lengthsOf(Aggregate&& aggregate) {
  // The values of a numerical aggregate are not taken over, which is how it turns into a length
  // aggregate.
  return LengthAggregate{std::move(aggregate.ranks), std::move(aggregate.scores), std::move(aggregate.lengths)};
}

LengthAggregate concatenatedLengths(LengthAggregate first, const LengthAggregate& second) {
  return LengthAggregate{concatenated(std::move(first.ranks), second.ranks),
                         concatenated(std::move(first.scores), second.scores),
                         concatenated(std::move(first.lengths), second.lengths)};
}

}  // namespace

FeaturoidAggregate mergeAggregates(FeaturoidAggregate first, FeaturoidAggregate second) {
  // The lambda is compiled for each of the nine pairings of kinds. The tests must be if constexpr,
  // since members such as rankSum or values exist only in some kinds.
  return std::visit(
      [](auto&& a, auto&& b) -> FeaturoidAggregate {
        using A = std::decay_t<decltype(a)>;
        using B = std::decay_t<decltype(b)>;
        constexpr bool aExistential = std::is_same_v<A, ExistentialFactorAggregate>;
        constexpr bool bExistential = std::is_same_v<B, ExistentialFactorAggregate>;
        if constexpr (aExistential && bExistential) {
          return ExistentialFactorAggregate{a.rankSum + b.rankSum, a.scoreSum + b.scoreSum, a.count + b.count};
        } else if constexpr (aExistential || bExistential) {
          support::fatal("Mismatched aggregates!");
        } else if constexpr (std::is_same_v<A, NumericalValueAggregate> && std::is_same_v<B, NumericalValueAggregate>) {
          return NumericalValueAggregate{concatenated(std::move(a.ranks), b.ranks),
                                         concatenated(std::move(a.scores), b.scores),
                                         concatenated(std::move(a.lengths), b.lengths),
                                         concatenated(std::move(a.values), b.values)};
        } else {
          // Three pairings get here: numerical with length, length with numerical, and length with
          // length. A numerical aggregate of two items and a length aggregate of one give three
          // lists of three elements.
          return concatenatedLengths(lengthsOf(std::move(a)), lengthsOf(std::move(b)));
        }
      },
      std::move(first), std::move(second));
}

}  // namespace vantu
