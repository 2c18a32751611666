#pragma once

// The line factors of the ranked items of the worst-features ranking, each written as
// the key of the featuroid that gathers it (featuroid_keys): the unary factor of every
// factor that the extraction gives an item, and with --cartesian the pairs of its
// frequent existential factors.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantu/analysis/featuroid_keys.hpp"
#include "vantu/features/factor_extraction.hpp"
#include "vantu/features/factors.hpp"

namespace vantu {

// What a numerical factor adds to its featuroid: the field's number, when it reads as
// one, and its length.
struct NumericalObservation {
  std::optional<double> value;
  std::int64_t length = 0;
};

// One item's line factors in their order, with the item's rank and score. Reused from
// item to item: clear() keeps the memory.
class ItemFeaturoids {
 public:
  double rank = 0.0;
  double score = 0.0;

  void clear();
  // The featuroid of the pegged factor: its existential factor's, or for a numerical
  // factor its namespace's, with the observation.
  void addUnary(const PeggedFactor& factor);
  // The Cartesian featuroid of two existential factors' keys, the lesser first.
  void addCartesian(std::string_view firstExistential, std::string_view secondExistential);

  std::size_t size() const { return occurrences_.size(); }
  std::string_view key(std::size_t i) const;
  std::uint64_t hash(std::size_t i) const { return occurrences_[i].hash; }
  // The observation of a numerical factor; nothing for an existential one.
  const NumericalObservation* numerical(std::size_t i) const;

 private:
  struct Occurrence {
    std::uint64_t hash;
    std::uint32_t keyEnd;  // the key runs from the previous occurrence's end
    std::int32_t numerical;  // index into numericals_, or -1
  };

  void addKeyWritten(std::size_t keyBegin, std::int32_t numerical);

  std::string keys_;
  std::vector<Occurrence> occurrences_;
  std::vector<NumericalObservation> numericals_;
};

// The unary line factors of a scored item: one per factor of appendRecordFactors (the
// expected text, the input columns, the output text), in its order. `factors` is the
// caller's scratch list. A pointer past its reference raises the extraction's error.
void appendUnaryLineFactors(const FactorExtraction& extraction, const LineRecordView& record,
                            std::vector<PeggedFactor>& factors, ItemFeaturoids& item);

// The Cartesian line factors of an item whose unary ones are given: every pair of
// distinct existential factors whose unary featuroid `isFrequent(key, hash)` admits, in
// the order of cartesianFactorPairs (by the place of the lesser factor among the item's
// first occurrences, then of the greater). `distinct` is the caller's scratch list.
template <typename IsFrequent>
void appendCartesianLineFactors(const ItemFeaturoids& unary, IsFrequent isFrequent, ItemFeaturoids& pairs,
                                std::vector<std::string_view>& distinct);

// ---- template definitions ----

template <typename IsFrequent>
void appendCartesianLineFactors(const ItemFeaturoids& unary, IsFrequent isFrequent, ItemFeaturoids& pairs,
                                std::vector<std::string_view>& distinct) {
  distinct.clear();
  for (std::size_t i = 0; i < unary.size(); ++i) {
    if (unary.numerical(i) != nullptr) continue;
    if (!isFrequent(unary.key(i), unary.hash(i))) continue;
    const std::string_view factor = existentialPartOfUnaryKey(unary.key(i));
    if (std::find(distinct.begin(), distinct.end(), factor) == distinct.end()) distinct.push_back(factor);
  }
  for (const std::string_view first : distinct) {
    for (const std::string_view second : distinct) {
      if (first < second) pairs.addCartesian(first, second);
    }
  }
}

}  // namespace vantu
