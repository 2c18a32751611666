/*
 * Does set arithmetic on token positions held as sorted intervals, and builds the annotation
 * scores on top of it. fromRanges establishes the sorted, non-touching form that the pairwise
 * walks and the defaulted equality depend on, and intersect keeps it without normalising again.
 * The scores compare labels first and then use the sizes of sets and intersections, so their cost
 * follows the number of intervals, not of positions. Sizes are unsigned 64-bit numbers that wrap.
 */
#include "vantu/metrics/annotations.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <utility>

namespace vantu {
namespace {

using Interval = PositionSet::Interval;

// True when `next`, which does not start before `current`, overlaps it or starts right
// after its last position, so the two belong to one interval.
bool joins(const Interval& current, const Interval& next) {
  if (next.first <= current.last) return true;
  // The first test guards the + 1 against signed overflow when the interval ends at the largest
  // value. Touching intervals join as well: 2-4 and 5-7 become 2-7, which equality by interval
  // list needs.
  return current.last < std::numeric_limits<std::int64_t>::max() && next.first == current.last + 1;
}

// The number of positions of an interval, modulo 2^64 (exact below 2^64 positions).
std::uint64_t length(const Interval& interval) {
  // Converted before subtracting, since last - first can overflow as signed; the full 64-bit range
  // wraps to 0.
  return static_cast<std::uint64_t>(interval.last) - static_cast<std::uint64_t>(interval.first) + 1;
}

// Walks the positions of a set in ascending order without expanding its intervals.
class AscendingPositions {
 public:
  explicit AscendingPositions(const std::vector<Interval>& intervals) : intervals_(intervals) {
    if (!intervals_.empty()) current_ = intervals_[0].first;
  }

  bool done() const { return index_ == intervals_.size(); }
  std::int64_t current() const { return current_; }
  // How many positions follow the current one within its interval.
  std::uint64_t restOfInterval() const {
    return static_cast<std::uint64_t>(intervals_[index_].last) - static_cast<std::uint64_t>(current_);
  }
  void skip(std::uint64_t count) {
    // The count must not exceed restOfInterval(), as this neither checks the bound nor moves to
    // the next interval.
    current_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(current_) + count);
  }
  void advance() {
    if (current_ < intervals_[index_].last) {
      ++current_;
    } else if (++index_ < intervals_.size()) {
      current_ = intervals_[index_].first;
    }
  }

 private:
  // Held by reference, so the set being walked must outlive this object.
  const std::vector<Interval>& intervals_;
  std::size_t index_ = 0;
  std::int64_t current_ = 0;
};

// Calls visit(first, last) for every maximal run of positions that both interval lists
// hold, in ascending order.
template <typename Visit>
void forEachCommonInterval(const std::vector<Interval>& a, const std::vector<Interval>& b, Visit visit) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::int64_t first = std::max(a[i].first, b[j].first);
    const std::int64_t last = std::min(a[i].last, b[j].last);
    if (first <= last) visit(first, last);
    // Steps past the interval that ends first, as nothing later in the other list can meet it. On
    // equal ends b moves, and a follows on the next turn because b's next interval starts and ends
    // later.
    if (a[i].last < b[j].last) {
      ++i;
    } else {
      ++j;
    }
  }
}

double sizeAsDouble(const PositionSet& set) { return static_cast<double>(set.size()); }

}  // namespace

PositionSet PositionSet::range(std::int64_t first, std::int64_t last) {
  PositionSet set;
  if (first <= last) set.intervals_.push_back({first, last});
  return set;
}

PositionSet PositionSet::fromRanges(std::vector<Interval> ranges) {
  // Reversed ranges must go before the merging, which relies on first <= last and could otherwise
  // store one as an interval.
  std::erase_if(ranges, [](const Interval& r) { return r.first > r.last; });
  std::sort(ranges.begin(), ranges.end(),
            [](const Interval& a, const Interval& b) { return a.first < b.first; });
  PositionSet set;
  for (const Interval& r : ranges) {
    if (!set.intervals_.empty() && joins(set.intervals_.back(), r)) {
      // The maximum matters for nested ranges: after 1-9, the range 2-3 must not shorten the
      // interval to 3.
      set.intervals_.back().last = std::max(set.intervals_.back().last, r.last);
    } else {
      set.intervals_.push_back(r);
    }
  }
  return set;
}

std::uint64_t PositionSet::size() const {
  std::uint64_t total = 0;
  for (const Interval& interval : intervals_) total += length(interval);
  return total;
}

PositionSet PositionSet::unite(const PositionSet& other) const {
  std::vector<Interval> all;
  all.reserve(intervals_.size() + other.intervals_.size());
  std::merge(intervals_.begin(), intervals_.end(), other.intervals_.begin(), other.intervals_.end(),
             std::back_inserter(all),
             [](const Interval& a, const Interval& b) { return a.first < b.first; });
  return fromRanges(std::move(all));
}

PositionSet PositionSet::intersect(const PositionSet& other) const {
  PositionSet result;
  forEachCommonInterval(intervals_, other.intervals_, [&](std::int64_t first, std::int64_t last) {
    // Stored as they come: two common runs cannot touch, because adjacent positions held by both
    // sets lie in a single interval of each.
    result.intervals_.push_back({first, last});
  });
  return result;
}

std::uint64_t PositionSet::commonSize(const PositionSet& other) const {
  std::uint64_t total = 0;
  forEachCommonInterval(intervals_, other.intervals_, [&](std::int64_t first, std::int64_t last) {
    total += length({first, last});
  });
  return total;
}

bool PositionSet::isDisjointFrom(const PositionSet& other) const {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < intervals_.size() && j < other.intervals_.size()) {
    const Interval& a = intervals_[i];
    const Interval& b = other.intervals_[j];
    if (std::max(a.first, b.first) <= std::min(a.last, b.last)) return false;
    if (a.last < b.last) {
      ++i;
    } else {
      ++j;
    }
  }
  return true;
}

std::strong_ordering operator<=>(const PositionSet& a, const PositionSet& b) {
  AscendingPositions x(a.intervals_);
  AscendingPositions y(b.intervals_);
  while (!x.done() && !y.done()) {
    if (x.current() != y.current()) return x.current() <=> y.current();
    // Equal positions: both sets run on together until one interval ends.
    const std::uint64_t common = std::min(x.restOfInterval(), y.restOfInterval());
    // For {1-5} and {1-3,7}, common is 2, so both land on 3; advancing then gives 4 against 7, and
    // the first set is less.
    x.skip(common);
    y.skip(common);
    x.advance();
    y.advance();
  }
  // At least one walk has ended without a difference, so a set with positions left is the longer
  // one and the greater.
  return !x.done() ? std::strong_ordering::greater
         : !y.done() ? std::strong_ordering::less
                     : std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const Annotation& a, const Annotation& b) {
  // std::string compares its bytes as unsigned char: the code-point order of UTF-8.
  if (const int byLabel = a.label.compare(b.label); byLabel != 0) {
    return byLabel < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.positions <=> b.positions;
}

double coveredScore(const Annotation& a, const Annotation& b) {
  if (a.label != b.label) return 0.0;
  // Avoids dividing by a zero size. The divisor is a's size alone, so the argument order matters:
  // a 1-4 against b 1-2 gives 0.5, swapped 1.0.
  if (a.positions.empty()) return 1.0;
  return static_cast<double>(a.positions.commonSize(b.positions)) / sizeAsDouble(a.positions);
}

bool notOverlapping(const Annotation& a, const Annotation& b) {
  return a.label != b.label || a.positions.isDisjointFrom(b.positions);
}

double allPairsCoveredScore(const std::vector<Annotation>& as, const std::vector<Annotation>& bs) {
  return vantu::allPairsCoveredScore(AnnotationCoverable{}, as, bs);
}

const Annotation& annotationOfObtained(const ObtainedAnnotation& obtained) { return obtained.annotation; }

double obtainedAnnotationMatchScore(const Annotation& expected, const ObtainedAnnotation& obtained) {
  const Annotation& b = obtained.annotation;
  if (expected.label != b.label) return 0.0;
  const std::uint64_t common = expected.positions.commonSize(b.positions);
  // |A ∪ B| = |A| + |B| − |A ∩ B|, exact in modular arithmetic.
  const std::uint64_t united = expected.positions.size() + b.positions.size() - common;
  // Two empty sets would otherwise give 0 / 0. For 1-4 against 3-6, common is 2 and united is 4 +
  // 4 - 2 = 6, so the score is one third.
  if (united == 0) return 1.0;
  return static_cast<double>(common) / static_cast<double>(united);
}

double expectedCoveredScore(const std::vector<Annotation>& expected,
                            const std::vector<ObtainedAnnotation>& obtained) {
  double sum = 0.0;
  for (const Annotation& e : expected) {
    // Pairs are summed without matching them up, so one expected annotation fully covered by two
    // identical obtained ones adds 2.0.
    for (const ObtainedAnnotation& o : obtained) sum += coveredScore(e, o.annotation);
  }
  return sum;
}

double obtainedCoveredScore(const std::vector<ObtainedAnnotation>& obtained,
                            const std::vector<Annotation>& expected) {
  double sum = 0.0;
  for (const ObtainedAnnotation& o : obtained) {
    for (const Annotation& e : expected) sum += coveredScore(o.annotation, e);
  }
  return sum;
}

double setOverlapRatio(const std::vector<Annotation>& expected, const std::vector<Annotation>& output) {
  const std::set<Annotation> distinctExpected(expected.begin(), expected.end());
  std::size_t found = 0;
  if (!distinctExpected.empty()) {
    const std::set<Annotation> distinctOutput(output.begin(), output.end());
    for (const Annotation& segment : distinctExpected) found += distinctOutput.count(segment);
  }
  // Repeats count in the divisor only: expected A:1, A:1, B:2 with output A:1 gives 1 / 3. An
  // empty expected list gives 0 / 0 in floating point, which is NaN.
  return static_cast<double>(found) / static_cast<double>(expected.size());
}

bool segmentsDisjoint(const std::vector<Annotation>& segments) {
  // The intervals of one segment never overlap one another, so two intervals that
  // share a position always come from two segments.
  std::vector<Interval> all;
  for (const Annotation& segment : segments) {
    const auto& intervals = segment.positions.intervals();
    all.insert(all.end(), intervals.begin(), intervals.end());
  }
  std::sort(all.begin(), all.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < all.size(); ++i) {
    // Comparing neighbours is enough: while each start lies past the previous end, the ends rise
    // too, so no earlier interval reaches further. Intervals that merely touch, such as 1-3 and
    // 4-6, pass.
    if (all[i].first <= all[i - 1].last) return false;
  }
  return true;
}

}  // namespace vantu
