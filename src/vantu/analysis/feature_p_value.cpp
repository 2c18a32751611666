/*
 * Turns one aggregated featuroid into a finished report row: the types of the featuroid and of its
 * aggregate together choose the test. A numerical featuroid gets its p-value, mean score, count
 * and direction from one numericalFeatureTest call, while a word-like one is put together from
 * featuroidToFeature, existentialPValue and existentialMeanScore. No state is kept between calls.
 */
#include "vantu/analysis/feature_p_value.hpp"

#include "data/statistics/feature_p_values.hpp"
#include "support/fatal.hpp"
#include "support/overloaded.hpp"

namespace vantu {

namespace {

constexpr char calculatePValueFailure[] =
    "src/Vantu/LineByLine:(394,1)-(413,88): Non-exhaustive patterns in function calculatePValue";
// A fixed text, printed as it stands: it spells the function's name the old way.
constexpr char featuroidToFeatureFailure[] =
    "src/Vantu/LineByLine:(412,9)-(413,88): Non-exhaustive patterns in function featoroidToFeature";

FeatureWithPValue numericalRow(const FactorNamespace& ns, NumericalKind kind, NumericalFeatureTest test) {
  return FeatureWithPValue{NumericalFeature{ns, kind, test.direction}, test.pValue, test.meanScore,
                           std::move(test.count)};
}

}  // namespace

// Takes its own copy, so the visitor can move the factors out while a caller's const featuroid
// stays whole.
Feature featuroidToFeature(Featuroid featuroid) {
  return std::visit(support::Overloaded{
                        [](UnaryFeaturoid& unary) -> Feature { return UnaryFeature{std::move(unary.factor)}; },
                        [](CartesianFeaturoid& pair) -> Feature {
                          return CartesianFeature{std::move(pair.first), std::move(pair.second)};
                        },
                        [](const NumericalFeaturoid&) -> Feature { support::fatal(featuroidToFeatureFailure); },
                    },
                    featuroid);
}

double existentialPValue(std::uint64_t total, const ExistentialFactorAggregate& aggregate) {
  return mannWhitneyLowerTailP(total, aggregate.rankSum, aggregate.count);
}

// Reads only the score sum and the count, so the ranking, whose rows do not carry the rank sum,
// passes 0.0 for it.
double existentialMeanScore(const ExistentialFactorAggregate& aggregate) {
  return existentialMeanScore(aggregate.scoreSum, aggregate.count);
}

FeatureWithPValue calculatePValue(std::uint64_t total, const Featuroid& featuroid,
                                  const FeaturoidAggregate& aggregate) {
  const auto* numerical = std::get_if<NumericalFeaturoid>(&featuroid);
  if (numerical != nullptr) {
    // The aggregate, not the featuroid, decides between value and length:
    // NumericalLists::aggregate hands over lengths as soon as one observation had no value.
    if (const auto* values = std::get_if<NumericalValueAggregate>(&aggregate)) {
      return numericalRow(numerical->ns, NumericalKind::DirectValue,
                          numericalFeatureTest(values->ranks, values->scores, values->values));
    }
    if (const auto* lengths = std::get_if<LengthAggregate>(&aggregate)) {
      return numericalRow(numerical->ns, NumericalKind::LengthOf,
                          numericalFeatureTest(lengths->ranks, lengths->scores, lengths->lengths));
    }
  }
  const auto* existential = std::get_if<ExistentialFactorAggregate>(&aggregate);
  if (existential == nullptr) support::fatal(calculatePValueFailure);
  // The braces evaluate left to right, so a numerical featuroid paired with an existential
  // aggregate stops in featuroidToFeature before a p-value is computed.
  return FeatureWithPValue{featuroidToFeature(featuroid), existentialPValue(total, *existential),
                           existentialMeanScore(*existential), mpz_class(existential->count)};
}

}  // namespace vantu
