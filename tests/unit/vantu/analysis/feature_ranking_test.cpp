#include "vantu/analysis/feature_ranking.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "fixtures/record_streams.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

struct Item {
  double rank;
  std::vector<PeggedFactor> factors;
};

// The items' factors aggregated over `shards` shards, scores 0.
FeaturoidAggregation aggregationOf(const std::vector<Item>& items, unsigned shards) {
  std::vector<ItemFeaturoids> lists(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    lists[i].rank = items[i].rank;
    for (const PeggedFactor& factor : items[i].factors) lists[i].addUnary(factor);
  }
  FeaturoidAggregation aggregation(shards);
  support::OrderedTasks oneThread(1);
  aggregation.add(lists, oneThread);
  return aggregation;
}

PeggedFactor w(const char* text) { return pegged(word(expNamespace(), text)); }

// The feature texts of the ranking, in order.
std::vector<std::string> rankingOf(const std::vector<Item>& items, unsigned shards, const char* minimum) {
  FeaturoidAggregation aggregation = aggregationOf(items, shards);
  std::vector<TestedFeaturoids> tested;
  for (std::size_t s = 0; s < aggregation.shardCount(); ++s) {
    tested.push_back(pValueStage(aggregation.shard(s), items.size(), FrequencyThreshold(mpz_class(minimum))));
  }
  support::OrderedTasks oneThread(1);
  TestedFeaturoids sorted = sortByPValue(std::move(tested), oneThread);
  const auto ranking = rankedFeatureStream(std::move(aggregation), std::move(sorted),
                                           std::make_shared<support::OrderedTasks>(1));
  std::vector<std::string> texts;
  while (auto row = ranking->next()) texts.push_back(renderFeature(row->feature));
  return texts;
}

TEST(FeatureRanking, ThresholdThenPValuesWithUndefinedOnesDroppedAndTiesInFeaturoidOrder) {
  // Four items: "all" in every one, "z", "b" and "m" in the worst only (equal p-values),
  // "late" in the best only; numbers of exp: the lengths of one item each (a single
  // item's test is undefined) and of all four.
  const PeggedFactor lengthOne{outNamespace(), NumericalFactor{std::nullopt, 3}};
  const std::vector<Item> items = {
      {1.0, {w("all"), w("z"), w("b"), w("m"), lengthOne}},
      {2.0, {w("all")}},
      {3.0, {w("all")}},
      {4.0, {w("all"), w("late")}},
  };
  const std::vector<std::string> expected = {"exp:b", "exp:m", "exp:z", "exp:late"};
  for (const unsigned shards : {1u, 3u, 7u}) {
    EXPECT_EQ(rankingOf(items, shards, "1"), expected) << shards;
    // "all" passes the threshold 0, its p-value is undefined and it is dropped
    EXPECT_EQ(rankingOf(items, shards, "0"), expected) << shards;
  }
  EXPECT_EQ(rankingOf(items, 2, "2"), std::vector<std::string>{});
}

TEST(FeatureRanking, ACartesianRowIsWithheldOnceOneOfItsFactorsWasListed) {
  const PeggedExistentialFactor a = word(expNamespace(), "a");
  const PeggedExistentialFactor b = word(expNamespace(), "b");
  const PeggedExistentialFactor c = word(expNamespace(), "c");
  const auto row = [](Feature feature) { return FeatureWithPValue{std::move(feature), 0.1, 0.0, mpz_class(1)}; };
  std::vector<FeatureWithPValue> rows = {row(CartesianFeature{a, b}), row(UnaryFeature{a}),
                                         row(CartesianFeature{a, c}), row(CartesianFeature{b, c}),
                                         row(NumericalFeature{expNamespace()}), row(UnaryFeature{c}),
                                         row(CartesianFeature{b, c})};
  const auto filtered = cartesianFeatureFilter(streamOf(std::move(rows)));
  std::vector<std::string> texts;
  while (auto kept = filtered->next()) texts.push_back(renderFeature(kept->feature));
  EXPECT_EQ(texts, (std::vector<std::string>{"exp:a~~exp:b", "exp:a", "exp:b~~exp:c", renderFeature(
                                                 NumericalFeature{expNamespace()}), "exp:c"}));
}

}  // namespace
}  // namespace vantu
