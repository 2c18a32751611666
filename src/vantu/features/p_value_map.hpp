#pragma once

// The p-values of the worst features that the marked line-by-line output colours: only
// unary features over one atom (a word or a word shape) are marked, so the keys are the
// existential factors of those atoms, which hold no number.

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "vantu/features/factors.hpp"

namespace vantu {

using FeaturePValueMap = std::map<PeggedExistentialFactor, double, PeggedExistentialFactorLess>;

// The map of the pairs; of several pairs with one factor, the last one's p-value stays.
FeaturePValueMap featureMapFromList(std::vector<std::pair<PeggedExistentialFactor, double>> pairs);

// The p-value of the factor's existential part; nothing for a factor that is not in the
// map (a numerical factor never is).
std::optional<double> featurePValueOf(const FeaturePValueMap& map, const PeggedFactor& factor);

}  // namespace vantu
