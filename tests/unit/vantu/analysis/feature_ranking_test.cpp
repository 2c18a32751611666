#include "vantu/analysis/feature_ranking.hpp"

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "fixtures/record_streams.hpp"
#include "vantu/analysis/feature_rows.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

const FieldNamespaces kNumbered(std::nullopt);

Vocabulary vocabularyOf(const std::vector<std::string>& texts) {
  Vocabulary vocabulary;
  for (const std::string& text : texts) vocabulary.add(text, Vocabulary::hashOf(text));
  return vocabulary;
}

std::vector<std::string> pulledRows(FeatureRanking& ranking) {
  std::vector<std::string> rows;
  while (auto row = ranking.next()) {
    rows.emplace_back();
    appendFeatureRow(rows.back(), *row);
  }
  return rows;
}

struct Occurrence {
  std::string word;
  double rank;
};

// The feature texts of the ranking of occurrences of words of the expected text
// (scores 0) and of lengths of the output, among `total` items, over `shards` shards.
std::vector<std::string> rankingOf(const std::vector<Occurrence>& occurrences, const std::vector<double>& lengthRanks,
                                   std::uint64_t total, unsigned shards, const char* minimum) {
  Vocabulary words;
  FeaturoidAggregation aggregation(shards);
  for (const Occurrence& occurrence : occurrences) {
    const FeaturoidKey key =
        atomKey(kExpectedNamespace, AtomKind::Word, words.add(occurrence.word, Vocabulary::hashOf(occurrence.word)));
    const std::uint64_t hash = featuroidKeyHash(key);
    aggregation.shard(aggregation.shardOf(hash)).unary.add(key, hash, occurrence.rank, 0.0);
  }
  FeaturoidShard& lengths = aggregation.shard(aggregation.shardOfNamespace(kOutputNamespace));
  for (const double rank : lengthRanks) lengths.numerical[kOutputNamespace].add(rank, 0.0, {std::nullopt, 3});
  auto texts = std::make_shared<RankingTexts>(RankingTexts{FeaturoidOrder(kNumbered, 2, words, Vocabulary()), {}});
  std::vector<TestedFeaturoids> tested;
  for (std::size_t s = 0; s < aggregation.shardCount(); ++s) {
    tested.push_back(pValueStage(aggregation.shard(s), total, FrequencyThreshold(mpz_class(minimum)), texts->order));
  }
  FeatureRanking ranking(std::move(tested), texts, std::make_shared<support::OrderedTasks>(1));
  std::vector<std::string> features;
  for (const std::string& row : pulledRows(ranking)) features.push_back(row.substr(0, row.find('\t')));
  return features;
}

TEST(FeatureRanking, ThresholdThenPValuesWithUndefinedOnesDroppedAndTiesInFeaturoidOrder) {
  // Four items: "all" in every one, "z", "b" and "m" in the worst only (equal p-values),
  // "late" in the best only; the lengths of the output of one item (its test is
  // undefined).
  const std::vector<Occurrence> occurrences = {{"all", 1.0}, {"z", 1.0},   {"b", 1.0},   {"m", 1.0},
                                               {"all", 2.0}, {"all", 3.0}, {"all", 4.0}, {"late", 4.0}};
  const std::vector<std::string> expected = {"exp:b", "exp:m", "exp:z", "exp:late"};
  for (const unsigned shards : {1u, 3u, 7u}) {
    EXPECT_EQ(rankingOf(occurrences, {1.0}, 4, shards, "1"), expected) << shards;
    // "all" passes the threshold 0, its p-value is undefined and it is dropped
    EXPECT_EQ(rankingOf(occurrences, {1.0}, 4, shards, "0"), expected) << shards;
    EXPECT_EQ(rankingOf(occurrences, {}, 4, shards, "2"), std::vector<std::string>{}) << shards;
  }
}

// The shards' rows sorted as one by p-value, equal ones in key order, a numerical row
// after the word-like ones of its p-value; pulled or printed, the rows are the same.
TEST(FeatureRanking, ShardsMergeByPValueThenKeyWithNumericalRowsLast) {
  const std::vector<std::string> texts = {"a", "b", "c", "d"};
  auto rankingTexts =
      std::make_shared<RankingTexts>(RankingTexts{FeaturoidOrder(kNumbered, 3, vocabularyOf(texts), Vocabulary()), {}});
  const auto word = [&](std::uint32_t place, double p) {
    return ExistentialRow{p, atomKey(kExpectedNamespace, AtomKind::Word, place), 1, 0.0};
  };
  const auto numerical = [](std::uint32_t place, double p) {
    return NumericalRow{place, FeatureWithPValue{NumericalFeature{FeatureNamespace{"ns" + std::to_string(place)}}, p,
                                                 0.0, mpz_class(1)}};
  };
  const auto made = [&] {
    std::vector<TestedFeaturoids> shards(3);
    for (const ExistentialRow& row : {word(0, 0.25), word(3, 0.5)}) shards[0].rows.push_back(row);
    for (const ExistentialRow& row : {word(2, 0.5), word(1, 0.75)}) shards[1].rows.push_back(row);
    shards[1].numericalRows.push_back(numerical(1, 0.5));
    shards[2].numericalRows.push_back(numerical(0, 0.5));
    shards[2].numericalRows.push_back(numerical(2, 0.0));
    return std::make_unique<FeatureRanking>(std::move(shards), rankingTexts, std::make_shared<support::OrderedTasks>(1));
  };
  const std::vector<std::string> rows = pulledRows(*made());
  std::vector<std::string> features;
  std::string joined;
  for (const std::string& row : rows) {
    features.push_back(row.substr(0, row.find('\t')));
    joined += row + "\n";
  }
  EXPECT_EQ(features, (std::vector<std::string>{"ns2:=+", "exp:a", "exp:c", "exp:d", "ns0:=+", "ns1:=+", "exp:b"}));
  std::ostringstream printed;
  made()->printRows(printed);
  EXPECT_EQ(printed.str(), joined);
}

// Many rows (more parts than are made at once, and sorted in buckets on several
// threads), tied p-values (0.0 and -0.0 among them), a long word, huge and negative mean
// scores: the rows come in the order of a stable sort by p-value of the rows in key
// order, and the printed rows are the pulled ones, on one thread or several.
TEST(FeatureRanking, PrintedRowsAreThePulledOnesInOrder) {
  std::vector<std::string> texts = {std::string(3000, 'L')};
  for (int i = 0; i < 500; ++i) texts.push_back("w" + std::to_string(i));
  auto rankingTexts =
      std::make_shared<RankingTexts>(RankingTexts{FeaturoidOrder(kNumbered, 2, vocabularyOf(texts), Vocabulary()), {}});
  std::vector<ExistentialRow> inKeyOrder;
  std::mt19937 random(7);
  const double sums[] = {0.0, -2.5, 1e300, 123456.789, 1.0 / 3.0};
  for (std::uint32_t ns = 0; ns < 2; ++ns) {
    for (std::uint32_t first = 0; first < texts.size(); ++first) {
      for (std::uint32_t second = 0; second < 200; ++second) {
        const std::uint32_t drawn = random() % 1001;
        const double p = drawn == 1000 ? -0.0 : double(drawn) / 999.0;
        inKeyOrder.push_back(ExistentialRow{p, bigramKey(ns, AtomKind::Word, first, second),
                                            1 + std::uint32_t(random() % 9), sums[random() % 5]});
      }
    }
  }
  std::vector<ExistentialRow> expected = inKeyOrder;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const ExistentialRow& a, const ExistentialRow& b) { return a.pValue < b.pValue; });
  const auto made = [&](unsigned threads) {
    std::vector<TestedFeaturoids> shards(3);
    std::mt19937 spread(11);
    for (const ExistentialRow& row : inKeyOrder) shards[spread() % 3].rows.push_back(row);
    return std::make_unique<FeatureRanking>(std::move(shards), rankingTexts,
                                            std::make_shared<support::OrderedTasks>(threads));
  };
  std::string inOrder;
  for (const ExistentialRow& row : expected) {
    rankingTexts->order.appendFeatureText(inOrder, row.key, {});
    inOrder += "\n";
  }
  for (const unsigned threads : {1u, 4u}) {
    std::string pulled;
    std::string pulledFeatures;
    for (const std::string& row : pulledRows(*made(threads))) {
      pulled += row + "\n";
      pulledFeatures += row.substr(0, row.find('\t')) + "\n";
    }
    EXPECT_TRUE(pulledFeatures == inOrder) << threads;
    std::ostringstream printed;
    made(threads)->printRows(printed);
    EXPECT_TRUE(printed.str() == pulled) << threads;
  }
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
