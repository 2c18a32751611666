#pragma once

// The collections keyed by existential factors, in their order (namespace, then simple
// factor), and the choice of the frequent factors from which Cartesian pairs are formed:
// every user counts the existential factors of all its items, keeps those whose count
// reaches the Cartesian threshold, and pairs within an item only factors of that set.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "vantu/features/factors.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

using ExistentialFactorSet = std::set<PeggedExistentialFactor, PeggedExistentialFactorLess>;

// Factor to the number of its occurrences. A 64-bit count cannot overflow: it counts
// factors held in memory.
using FactorCountMap = std::map<PeggedExistentialFactor, std::uint64_t, PeggedExistentialFactorLess>;

// The set of the factors of the list, each once; independent of the list's order.
ExistentialFactorSet existentialFactorSet(std::vector<PeggedExistentialFactor> factors);
bool memberPeggedFactor(const PeggedExistentialFactor& factor, const ExistentialFactorSet& set);
// Adds the factor; a set that holds an equal one stays as it is.
void insertPeggedFactor(PeggedExistentialFactor factor, ExistentialFactorSet& set);

// Adds `count` to the factor's count (a new factor starts from 0).
void insertFactorCount(PeggedExistentialFactor factor, std::uint64_t count, FactorCountMap& counts);
// The counts of the pairs, each key mapped to the sum of its counts.
FactorCountMap existentialFactorMap(std::vector<std::pair<PeggedExistentialFactor, std::uint64_t>> pairs);

// The existential factors of an item's factors, in their order, numerical ones dropped.
std::vector<PeggedExistentialFactor> existentialFactorsOf(const std::vector<PeggedFactor>& factors);

// Counts each existential factor of one item once per occurrence: a factor that stands
// twice in the list counts two.
void countExistentialFactors(const std::vector<PeggedFactor>& factors, FactorCountMap& counts);

// The minimum Cartesian frequency when given, else the minimum frequency.
mpz_class cartesianFrequencyThreshold(const BlackBoxDebuggingOptions& options);

// The factors whose count is at least the threshold (a count equal to it qualifies).
ExistentialFactorSet frequentExistentialFactors(const FactorCountMap& counts, const mpz_class& threshold);

// The existential factors of the item, in order, that the frequent set holds: those
// that take part in its Cartesian pairs.
std::vector<PeggedExistentialFactor> frequentFactorsOf(const std::vector<PeggedFactor>& factors,
                                                       const ExistentialFactorSet& frequent);

// The item's line factors: the unary factor of every pegged factor, in order; with a
// frequent set, followed by the Cartesian pairs of its frequent factors.
LineWithFactors withUnaryFactors(LineWithPeggedFactors line);
LineWithFactors withCartesianFactors(LineWithPeggedFactors line, const ExistentialFactorSet& frequent);

}  // namespace vantu
