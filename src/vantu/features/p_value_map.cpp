/*
 * Builds the map from pairs and looks p-values up by first reducing a pegged factor to its
 * existential key; a factor without such a key yields nothing.
 */
#include "vantu/features/p_value_map.hpp"

namespace vantu {

FeaturePValueMap featureMapFromList(std::vector<std::pair<PeggedExistentialFactor, double>> pairs) {
  FeaturePValueMap map;
  // insert_or_assign overwrites, where insert would keep the first pair's p-value.
  for (auto& [factor, pValue] : pairs) map.insert_or_assign(std::move(factor), pValue);
  return map;
}

std::optional<double> featurePValueOf(const FeaturePValueMap& map, const PeggedFactor& factor) {
  const std::optional<PeggedExistentialFactor> key = toPeggedExistentialFactor(factor);
  if (!key) return std::nullopt;
  const auto found = map.find(*key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace vantu
