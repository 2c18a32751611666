#pragma once

// Validated probabilities, and the two interfaces through which the matching and
// F-measure code handles entities of different kinds: entities that carry a probability,
// and things that can cover and overlap one another.

#include <concepts>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {

// A double in [0, 1], never NaN; made only by mkProbability.
class Probability {
 public:
  double value() const { return value_; }
  friend bool operator==(const Probability&, const Probability&) = default;
  friend auto operator<=>(const Probability&, const Probability&) = default;

 private:
  explicit Probability(double value) : value_(value) {}
  friend Probability mkProbability(double value);
  double value_;
};

// A probability outside [0, 1]: a fatal program error. message() is the value in its
// shortest round-trip text followed by " is not in [0, 1]"; what() adds a note naming the
// place that raised it.
class ProbabilityRangeError : public std::runtime_error {
 public:
  explicit ProbabilityRangeError(double value);
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The value itself when 0.0 <= value <= 1.0 (compared exactly: -0.0 and 1.0 pass);
// otherwise, NaN and the infinities included, throws ProbabilityRangeError.
Probability mkProbability(double value);

// The operations of an entity type that carries a probability:
//   getProbability(e)      the probability, validated by mkProbability,
//   getProbabilityValue(e) the stored number, not validated,
//   getBareEntity(e)       the entity without its probability,
//   matchScore(b, e)       how well e matches the expected bare entity b.
template <typename Ops>
concept EntityWithProbability =
    requires(const Ops& ops, const typename Ops::Entity& entity,
             const typename Ops::BareEntity& bare) {
      { ops.getProbability(entity) } -> std::same_as<Probability>;
      { ops.getProbabilityValue(entity) } -> std::convertible_to<double>;
      { ops.getBareEntity(entity) } -> std::convertible_to<typename Ops::BareEntity>;
      { ops.matchScore(bare, entity) } -> std::convertible_to<double>;
    };

// The operations of things that can cover and overlap one another:
//   coveredScore(a, b)   how much of a is covered by b, as a share,
//   notOverlapping(a, b) true when a and b do not overlap.
template <typename Ops>
concept Coverable = requires(const Ops& ops, const typename Ops::Item& a,
                             const typename Ops::Item& b) {
  { ops.coveredScore(a, b) } -> std::convertible_to<double>;
  { ops.notOverlapping(a, b) } -> std::convertible_to<bool>;
};

// The sum from 0.0 of coveredScore(a, b) over every a of `as` (outer loop) and every b of
// `bs` (inner loop), both in list order; 0.0 when either list is empty.
template <Coverable Ops>
double allPairsCoveredScore(const Ops& ops, const std::vector<typename Ops::Item>& as,
                            const std::vector<typename Ops::Item>& bs) {
  double sum = 0.0;
  for (const auto& a : as) {
    for (const auto& b : bs) sum += ops.coveredScore(a, b);
  }
  return sum;
}

// True when no two items overlap. Pairs are asked in the order (1, 2), (1, 3), ...,
// (1, n), (2, 3), ..., the earlier item first, and the first overlapping pair ends the
// walk.
template <Coverable Ops>
bool allPairsDisjoint(const Ops& ops, const std::vector<typename Ops::Item>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (!ops.notOverlapping(items[i], items[j])) return false;
    }
  }
  return true;
}

}  // namespace vantu
