/*
 * Counts existential factors in ordered maps, picks out the frequent ones and turns a line's
 * pegged factors into line factors. Counts gather in a caller's FactorCountMap,
 * frequentExistentialFactors reduces that map to a set, and withCartesianFactors uses the set to
 * choose what is paired. The functions keep no state between calls. Counting has to be complete
 * before the set is drawn, because the set holds copies of the keys and does not follow later
 * counts.
 */
#include "vantu/features/factor_sets.hpp"

namespace vantu {

ExistentialFactorSet existentialFactorSet(std::vector<PeggedExistentialFactor> factors) {
  ExistentialFactorSet set;
  for (PeggedExistentialFactor& factor : factors) insertPeggedFactor(std::move(factor), set);
  return set;
}

bool memberPeggedFactor(const PeggedExistentialFactor& factor, const ExistentialFactorSet& set) {
  return set.contains(factor);
}

void insertPeggedFactor(PeggedExistentialFactor factor, ExistentialFactorSet& set) { set.insert(std::move(factor)); }

void insertFactorCount(PeggedExistentialFactor factor, std::uint64_t count, FactorCountMap& counts) {
  // try_emplace leaves an existing entry as it is, so its count is raised separately: a factor at
  // 2 that comes in with 3 ends at 5.
  const auto [entry, added] = counts.try_emplace(std::move(factor), count);
  if (!added) entry->second = count + entry->second;
}

FactorCountMap existentialFactorMap(std::vector<std::pair<PeggedExistentialFactor, std::uint64_t>> pairs) {
  FactorCountMap counts;
  for (auto& [factor, count] : pairs) insertFactorCount(std::move(factor), count, counts);
  return counts;
}

std::vector<PeggedExistentialFactor> existentialFactorsOf(const std::vector<PeggedFactor>& factors) {
  std::vector<PeggedExistentialFactor> existential;
  existential.reserve(factors.size());
  for (const PeggedFactor& factor : factors) {
    if (std::optional<PeggedExistentialFactor> part = toPeggedExistentialFactor(factor)) {
      existential.push_back(std::move(*part));
    }
  }
  return existential;
}

void countExistentialFactors(const std::vector<PeggedFactor>& factors, FactorCountMap& counts) {
  for (const PeggedFactor& factor : factors) {
    // A numerical factor gives a null pointer here and is passed over.
    const auto* existential = std::get_if<SimpleExistentialFactor>(&factor.factor);
    if (!existential) continue;
    insertFactorCount(PeggedExistentialFactor{factor.ns, existential->factor}, 1, counts);
  }
}

mpz_class cartesianFrequencyThreshold(const BlackBoxDebuggingOptions& options) {
  return options.minCartesianFrequency ? *options.minCartesianFrequency : options.minFrequency;
}

ExistentialFactorSet frequentExistentialFactors(const FactorCountMap& counts, const mpz_class& threshold) {
  ExistentialFactorSet frequent;
  // With threshold 3 and counts 2, 3 and 5, the last two factors are kept.
  for (const auto& [factor, count] : counts) {
    // The counts ascend with the keys, so each insertion goes at the end.
    if (cmp(threshold, static_cast<unsigned long>(count)) <= 0) frequent.insert(frequent.end(), factor);
  }
  return frequent;
}

std::vector<PeggedExistentialFactor> frequentFactorsOf(const std::vector<PeggedFactor>& factors,
                                                       const ExistentialFactorSet& frequent) {
  std::vector<PeggedExistentialFactor> existential = existentialFactorsOf(factors);
  // Repeated factors survive this filter; cartesianFactorPairs drops them later.
  std::erase_if(existential, [&](const PeggedExistentialFactor& factor) { return !memberPeggedFactor(factor, frequent); });
  return existential;
}

LineWithFactors withUnaryFactors(LineWithPeggedFactors line) {
  LineWithFactors lifted{line.rank, line.score, {}};
  lifted.factors.reserve(line.factors.size());
  for (PeggedFactor& factor : line.factors) lifted.factors.emplace_back(unaryFactorOf(std::move(factor)));
  return lifted;
}

LineWithFactors withCartesianFactors(LineWithPeggedFactors line, const ExistentialFactorSet& frequent) {
  // The pairs must be formed before the line is moved from below, which empties its factors. They
  // hold copies, so they outlast both the line and the temporary list.
  std::vector<LineFactor> pairs = cartesianFactorPairs(frequentFactorsOf(line.factors, frequent));
  LineWithFactors lifted = withUnaryFactors(std::move(line));
  lifted.factors.insert(lifted.factors.end(), std::make_move_iterator(pairs.begin()),
                        std::make_move_iterator(pairs.end()));
  return lifted;
}

}  // namespace vantu
