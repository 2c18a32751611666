#pragma once

// Segment annotations: a label over a set of token positions, the same with the
// probability a system gives it, and the scores that compare them (how far one
// annotation covers another, how well an obtained annotation matches an expected one,
// the share of expected segments an output reproduces).

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "vantu/metrics/probability.hpp"

namespace vantu {

// A set of signed 64-bit token positions, held as ascending, disjoint and non-touching
// closed intervals, so a range of any length costs one interval. Two sets hold the same
// positions exactly when their interval lists are equal.
class PositionSet {
 public:
  struct Interval {
    std::int64_t first;
    std::int64_t last;  // inclusive; first <= last
    friend bool operator==(const Interval&, const Interval&) = default;
  };

  PositionSet() = default;

  // The positions first..last inclusive; empty when first > last.
  static PositionSet range(std::int64_t first, std::int64_t last);
  // The union of the ranges, given in any order, overlapping or not; a range whose
  // first exceeds its last contributes nothing.
  static PositionSet fromRanges(std::vector<Interval> ranges);

  bool empty() const { return intervals_.empty(); }
  // The number of positions (exact for every set of non-negative positions).
  std::uint64_t size() const;
  const std::vector<Interval>& intervals() const { return intervals_; }

  PositionSet unite(const PositionSet& other) const;
  PositionSet intersect(const PositionSet& other) const;
  // The size of the intersection, without building it.
  std::uint64_t commonSize(const PositionSet& other) const;
  bool isDisjointFrom(const PositionSet& other) const;

  friend bool operator==(const PositionSet&, const PositionSet&) = default;
  // The two sets compared as the ascending sequences of their positions, element by
  // element; a proper prefix is the smaller.
  friend std::strong_ordering operator<=>(const PositionSet& a, const PositionSet& b);

 private:
  std::vector<Interval> intervals_;
};

// A label (UTF-8 text, compared exactly) over a set of positions. Ordered by label
// (byte-wise, which is code-point order), then by positions.
struct Annotation {
  std::string label;
  PositionSet positions;

  friend bool operator==(const Annotation&, const Annotation&) = default;
  friend std::strong_ordering operator<=>(const Annotation& a, const Annotation& b);
};

// An annotation returned by a system, with the probability it gave it as read (not
// validated; 1.0 when the output gave none).
struct ObtainedAnnotation {
  Annotation annotation;
  double probability = 1.0;
};

// The share of a's positions that b covers: 0.0 for different labels, 1.0 when a has
// no position.
double coveredScore(const Annotation& a, const Annotation& b);
// True for different labels; for one label, true when the position sets are disjoint.
bool notOverlapping(const Annotation& a, const Annotation& b);
// The sum of coveredScore over every pair, `as` in the outer loop, both in list order.
double allPairsCoveredScore(const std::vector<Annotation>& as, const std::vector<Annotation>& bs);

const Annotation& annotationOfObtained(const ObtainedAnnotation& obtained);
// |intersection| / |union| of the positions for one label (1.0 when both are empty),
// 0.0 for different labels; the probability plays no part.
double obtainedAnnotationMatchScore(const Annotation& expected, const ObtainedAnnotation& obtained);

// allPairsCoveredScore of the expected annotations against the obtained ones.
double expectedCoveredScore(const std::vector<Annotation>& expected,
                            const std::vector<ObtainedAnnotation>& obtained);
// allPairsCoveredScore of the obtained annotations against the expected ones.
double obtainedCoveredScore(const std::vector<ObtainedAnnotation>& obtained,
                            const std::vector<Annotation>& expected);

// Annotations as things that cover one another (for allPairsDisjoint and friends).
struct AnnotationCoverable {
  using Item = Annotation;
  double coveredScore(const Annotation& a, const Annotation& b) const {
    return vantu::coveredScore(a, b);
  }
  bool notOverlapping(const Annotation& a, const Annotation& b) const {
    return vantu::notOverlapping(a, b);
  }
};

// Obtained annotations as entities with a probability; the bare entity is the annotation.
struct ObtainedAnnotationEntity {
  using Entity = ObtainedAnnotation;
  using BareEntity = Annotation;
  // Throws ProbabilityRangeError for a probability that is NaN or outside [0, 1].
  Probability getProbability(const ObtainedAnnotation& o) const { return mkProbability(o.probability); }
  double getProbabilityValue(const ObtainedAnnotation& o) const { return o.probability; }
  const Annotation& getBareEntity(const ObtainedAnnotation& o) const { return o.annotation; }
  double matchScore(const Annotation& expected, const ObtainedAnnotation& o) const {
    return obtainedAnnotationMatchScore(expected, o);
  }
};

static_assert(Coverable<AnnotationCoverable>);
static_assert(EntityWithProbability<ObtainedAnnotationEntity>);

// The per-item value of SegmentAccuracy: the number of distinct expected segments that
// occur (label and whole position set equal) among the output segments, divided by the
// number of expected entries, repeats included. NaN for an empty expected list.
double setOverlapRatio(const std::vector<Annotation>& expected, const std::vector<Annotation>& output);

// True when no position belongs to the positions of two of the segments, whatever their
// labels.
bool segmentsDisjoint(const std::vector<Annotation>& segments);

}  // namespace vantu
