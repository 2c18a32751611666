#pragma once

// The samples of a rank-correlation test: one (rank, value) pair per item, where the
// value is a number that a feature records for the item (a field's value or its
// length), and the orders and tie tests under which the test sorts and counts them.

#include <cstdint>

namespace vantu {

enum class Ordering { Less, Equal, Greater };

// Less when x < y, else equal when x == y, else greater: every comparison that involves
// a NaN answers greater, whichever side it is on, and -0.0 equals +0.0.
inline Ordering compareNumbers(double x, double y) {
  if (x < y) return Ordering::Less;
  if (x == y) return Ordering::Equal;
  return Ordering::Greater;
}

inline Ordering compareNumbers(std::int64_t x, std::int64_t y) {
  if (x < y) return Ordering::Less;
  if (x == y) return Ordering::Equal;
  return Ordering::Greater;
}

// One item: its rank (never NaN) and its value, a double or a length.
template <typename Value>
struct RankPair {
  double rank = 0.0;
  Value value{};

  friend bool operator==(const RankPair&, const RankPair&) = default;
};

using RankValuePair = RankPair<double>;
using RankLengthPair = RankPair<std::int64_t>;

// The sample order: by rank; equal ranks by value.
template <typename Value>
Ordering comparePair(const RankPair<Value>& a, const RankPair<Value>& b) {
  const Ordering byRank = compareNumbers(a.rank, b.rank);
  return byRank == Ordering::Equal ? compareNumbers(a.value, b.value) : byRank;
}

// Tie tests, by IEEE equality: NaN ties with nothing, -0.0 with +0.0.
template <typename Value>
bool sameFirst(const RankPair<Value>& a, const RankPair<Value>& b) {
  return a.rank == b.rank;
}

template <typename Value>
bool sameSecond(const RankPair<Value>& a, const RankPair<Value>& b) {
  return a.value == b.value;
}

template <typename Value>
bool samePair(const RankPair<Value>& a, const RankPair<Value>& b) {
  return a.rank == b.rank && a.value == b.value;
}

}  // namespace vantu
