#include "vantu/analysis/featuroid_aggregation.hpp"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

struct Item {
  double rank;
  double score;
  std::vector<PeggedFactor> factors;
};

std::vector<ItemFeaturoids> featuroidsOf(const std::vector<Item>& items) {
  std::vector<ItemFeaturoids> lists(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    lists[i].rank = items[i].rank;
    lists[i].score = items[i].score;
    for (const PeggedFactor& factor : items[i].factors) lists[i].addUnary(factor);
  }
  return lists;
}

FeaturoidAggregates aggregated(const std::vector<Item>& items, unsigned shards) {
  FeaturoidAggregation aggregation(shards);
  const std::vector<ItemFeaturoids> lists = featuroidsOf(items);
  support::OrderedTasks tasks(shards > 1 ? 3 : 1);
  aggregation.add(lists, tasks);
  return aggregation.entries();
}

// What folding mergeAggregates(new, stored) over the occurrences gives (the featuroid map).
FeaturoidAggregates folded(const std::vector<Item>& items) {
  FeaturoidMap map;
  for (const Item& item : items) {
    for (const PeggedFactor& factor : item.factors) {
      const Featuroid featuroid = featuroidOf(UnaryFactor{factor});
      if (const auto* number = std::get_if<NumericalFactor>(&factor.factor)) {
        if (number->value) {
          map.add(featuroid, NumericalValueAggregate{{item.rank}, {item.score}, {number->length}, {*number->value}});
        } else {
          map.add(featuroid, LengthAggregate{{item.rank}, {item.score}, {number->length}});
        }
      } else {
        map.add(featuroid, ExistentialFactorAggregate{item.rank, item.score, 1});
      }
    }
  }
  return std::move(map).entries();
}

PeggedFactor wordIn(FactorNamespace ns, std::string w) { return pegged(word(std::move(ns), std::move(w))); }
PeggedFactor number(FactorNamespace ns, std::optional<double> value, std::int64_t length) {
  return PeggedFactor{std::move(ns), NumericalFactor{value, length}};
}

TEST(FeaturoidAggregation, MergesEveryOccurrenceOfAFeaturoid) {
  const Featuroid w = UnaryFeaturoid{word(expNamespace(), "w")};
  const Featuroid wOut = UnaryFeaturoid{word(outNamespace(), "w")};
  const Featuroid exp = NumericalFeaturoid{expNamespace()};
  const struct {
    std::vector<Item> items;
    FeaturoidAggregates expected;
  } cases[] = {
      {{}, {}},
      {{{1.0, 0.5, {}}}, {}},
      {{{1.0, 0.5, {wordIn(expNamespace(), "w")}}}, {{w, ExistentialFactorAggregate{1.0, 0.5, 1}}}},
      {{{1.0, 0.2, {wordIn(expNamespace(), "w")}}, {2.5, 0.7, {wordIn(expNamespace(), "w")}}},
       {{w, ExistentialFactorAggregate{3.5, 0.7 + 0.2, 2}}}},
      // The same word in two fields: two featuroids; twice in one item: counted twice.
      {{{1.0, 0.5, {wordIn(expNamespace(), "w"), wordIn(outNamespace(), "w"), wordIn(outNamespace(), "w")}}},
       {{w, ExistentialFactorAggregate{1.0, 0.5, 1}}, {wOut, ExistentialFactorAggregate{2.0, 1.0, 2}}}},
      // Lists newest first; a field that is no number turns them into lengths.
      {{{1.0, 0.1, {number(expNamespace(), 3.0, 1)}},
        {2.0, 0.2, {number(expNamespace(), 7.5, 3)}},
        {3.0, 0.3, {number(expNamespace(), 10.0, 4)}}},
       {{exp, NumericalValueAggregate{{3.0, 2.0, 1.0}, {0.3, 0.2, 0.1}, {4, 3, 1}, {10.0, 7.5, 3.0}}}}},
      {{{1.0, 0.1, {number(expNamespace(), 3.0, 1)}},
        {2.0, 0.2, {number(expNamespace(), std::nullopt, 3)}},
        {3.0, 0.3, {number(expNamespace(), 10.0, 4)}}},
       {{exp, LengthAggregate{{3.0, 2.0, 1.0}, {0.3, 0.2, 0.1}, {4, 3, 1}}}}},
  };
  for (const auto& c : cases) {
    for (const unsigned shards : {1u, 4u}) EXPECT_EQ(aggregated(c.items, shards), c.expected) << shards;
  }
}

TEST(FeaturoidAggregation, ScoresAddAsTheFeaturoidMapAddsThem) {
  // A NaN score spoils the score sum and nothing else; a first score of -0.0 stays -0.0.
  const double nan = std::nan("");
  const FeaturoidAggregates spoiled =
      aggregated({{1.0, nan, {wordIn(expNamespace(), "w")}}, {2.0, 0.5, {wordIn(expNamespace(), "w")}}}, 1);
  const auto& sums = std::get<ExistentialFactorAggregate>(spoiled.begin()->second);
  EXPECT_TRUE(std::isnan(sums.scoreSum));
  EXPECT_EQ(sums.rankSum, 3.0);
  EXPECT_EQ(sums.count, 2u);
  const FeaturoidAggregates negativeZero = aggregated({{1.0, -0.0, {wordIn(expNamespace(), "w")}}}, 1);
  EXPECT_TRUE(std::signbit(std::get<ExistentialFactorAggregate>(negativeZero.begin()->second).scoreSum));

  // Many items of a few words and numbers: the same as the featuroid map, on any shards.
  std::mt19937 random(3);
  std::vector<Item> items;
  for (int i = 0; i < 500; ++i) {
    Item item{1.0 + i / 3, std::ldexp(static_cast<double>(random() % 1000), -7), {}};
    for (int k = 0; k < 6; ++k) {
      const FactorNamespace ns = random() % 2 ? expNamespace() : inColumn(static_cast<std::int64_t>(random() % 3));
      item.factors.push_back(random() % 5 == 0 ? number(ns, random() % 7 ? std::optional<double>(i) : std::nullopt, k)
                                               : wordIn(ns, "w" + std::to_string(random() % 40)));
    }
    items.push_back(std::move(item));
  }
  const FeaturoidAggregates expected = folded(items);
  for (const unsigned shards : {1u, 2u, 7u}) EXPECT_EQ(aggregated(items, shards), expected) << shards;
}

TEST(FeaturoidAggregation, CountsTheOccurrencesOfAWordLikeFeaturoid) {
  FeaturoidAggregation aggregation(3);
  const std::vector<ItemFeaturoids> lists = featuroidsOf(
      {{1.0, 0.0, {wordIn(expNamespace(), "a"), wordIn(expNamespace(), "b")}}, {2.0, 0.0, {wordIn(expNamespace(), "a")}}});
  support::OrderedTasks oneThread(1);
  aggregation.add(lists, oneThread);
  const auto countOf = [&](const std::string& w) {
    std::string key;
    appendUnaryFeaturoidKey(key, wordIn(expNamespace(), w));
    return aggregation.countOf(key, support::byteKeyHash(key));
  };
  EXPECT_EQ(countOf("a"), 2u);
  EXPECT_EQ(countOf("b"), 1u);
  EXPECT_EQ(countOf("c"), 0u);
}

}  // namespace
}  // namespace vantu
