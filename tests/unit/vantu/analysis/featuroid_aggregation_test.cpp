/*
 * Checks the sharded aggregation of featuroids against a plain fold of the same factors through
 * FeaturoidMap. Records are first cut into numbered words, then added in batches with their ranks,
 * and the shards are read back as one collection of featuroids and aggregates. The hash table
 * beneath is also tested alone, for growth and colliding hashes. Pairs come last in the flow: they
 * need the finished unary counts, from which the paired factors are chosen, before addCartesian
 * can count them.
 */
#include "vantu/analysis/featuroid_aggregation.hpp"

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "fixtures/record_streams.hpp"
#include "vantu/features/featuroid_map.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

// A finished run. The aggregation's keys hold only numbers, so the cuts that gave the numbers and
// the order that turns them back into featuroids are kept beside it.
struct Aggregated {
  ItemCuts cuts;
  FeaturoidOrder order;
  FeaturoidAggregation aggregation;
};

// The records (in rank order, ranked by `ranks`) cut and aggregated over `shards`
// shards, in batches of `batch` items.
Aggregated aggregated(const std::vector<LineRecord>& records, const std::vector<double>& ranks,
                      const BlackBoxDebuggingOptions& options, unsigned shards, std::size_t batch) {
  const FactorExtraction extraction{std::nullopt, options, nullptr, std::nullopt};
  const auto stream = recordStream(records);
  support::OrderedTasks oneThread(1);
  ItemCuts cuts = cutItems(*stream, extraction, oneThread);
  // The order is built from the finished cuts, as it needs the complete vocabulary of words and
  // shapes to place them.
  FeaturoidOrder order(cuts.namespaces(), cuts.namespaceCount(), cuts.words(), cuts.shapes());
  FeaturoidAggregation aggregation(shards);
  // A single shard is filled on one thread and several shards on three, so the callers' loops over
  // shard counts cover both ways of running.
  support::OrderedTasks tasks(shards > 1 ? 3 : 1);
  std::vector<RankedItem> items;
  // An item's number is its record's position, which is also its index in the cuts and in `ranks`.
  for (std::size_t i = 0; i < records.size(); ++i) items.push_back(RankedItem{static_cast<std::uint32_t>(i), ranks[i]});
  // The last batch may be shorter: 500 items in batches of 37 give 13 full batches and one of 19.
  // The min keeps subspan within the items.
  for (std::size_t first = 0; first < items.size(); first += batch) {
    aggregation.addUnary(cuts, std::span(items).subspan(first, std::min(batch, items.size() - first)), options,
                         tasks);
  }
  return Aggregated{std::move(cuts), std::move(order), std::move(aggregation)};
}

// Every featuroid of the aggregation with its aggregate.
FeaturoidAggregates entriesOf(const Aggregated& run) {
  FeaturoidAggregates entries;
  for (std::size_t s = 0; s < run.aggregation.shardCount(); ++s) {
    const FeaturoidShard& shard = run.aggregation.shard(s);
    for (std::uint32_t e = 0; e < shard.unary.size(); ++e) {
      const ExistentialTable::Entry& entry = shard.unary.entry(e);
      // Each key must lie in the shard that its hash selects, otherwise one featuroid could be
      // split over two shards with partial sums.
      EXPECT_EQ(run.aggregation.shardOf(featuroidKeyHash(entry.key)), s);
      EXPECT_EQ(shard.unary.find(entry.key, featuroidKeyHash(entry.key)), e);
      // Table keys hold words by their number of first occurrence, while existentialOf expects
      // places in the sorted order, so the key goes through inOrder first.
      entries.emplace(UnaryFeaturoid{run.order.existentialOf(run.order.inOrder(entry.key))},
                      ExistentialFactorAggregate{entry.rankSum, entry.scoreSum, entry.count});
    }
    // Numerical factors are kept apart from the table, one set of lists for each namespace, as
    // their aggregate is the lists of values and not just sums.
    for (const auto& [ns, lists] : shard.numerical) entries.emplace(NumericalFeaturoid{run.order.namespaceOf(ns)}, lists.aggregate());
  }
  return entries;
}

// What folding mergeAggregates(new, stored) over the extraction's factors gives (the
// featuroid map).
FeaturoidAggregates folded(const std::vector<LineRecord>& records, const std::vector<double>& ranks,
                           const BlackBoxDebuggingOptions& options) {
  const FactorExtraction extraction{std::nullopt, options, nullptr, std::nullopt};
  FeaturoidMap map;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::vector<PeggedFactor> factors;
    appendRecordFactors(extraction, viewOf(records[i]), factors);
    const double rank = ranks[i], score = records[i].score;
    for (const PeggedFactor& factor : factors) {
      const Featuroid featuroid = featuroidOf(UnaryFactor{factor});
      if (const auto* number = std::get_if<NumericalFactor>(&factor.factor)) {
        // A field that reads as a number adds its value and its length; any other field adds its
        // length alone. Both go to the same featuroid, so the map has to merge the two kinds of
        // aggregate.
        if (number->value) {
          map.add(featuroid, NumericalValueAggregate{{rank}, {score}, {number->length}, {*number->value}});
        } else {
          map.add(featuroid, LengthAggregate{{rank}, {score}, {number->length}});
        }
      } else {
        // One occurrence has a count of 1, and the map adds up the rest.
        map.add(featuroid, ExistentialFactorAggregate{rank, score, 1});
      }
    }
  }
  return std::move(map).entries();
}

// Through many growths, as the slots give ever fewer bits to the hash: every key keeps
// its one entry, in the order of first occurrence, and its sums; keys that share their
// slot's place and hash bits are told apart by the entries.
TEST(ExistentialTable, KeepsOneEntryPerKeyThroughGrowth) {
  ExistentialTable table;
  constexpr std::uint32_t kKeys = 300000;
  // k itself is a part of the key, so no two keys are equal, although the namespaces repeat every
  // 3 keys and the second words every 7 in a row.
  const auto keyOf = [](std::uint32_t k) { return bigramKey(k % 3, AtomKind::Word, k, k / 7); };
  // The first round creates the entries and the second must find them all again. Key 101 ends with
  // count 2, rank sum 202 and score sum 1.0, still at index 101.
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t k = 0; k < kKeys; ++k) {
      table.add(keyOf(k), featuroidKeyHash(keyOf(k)), k, 0.5);
    }
  }
  // The hash is passed in by the caller, so 64 different keys can be forced to collide on 7. Only
  // a comparison of whole keys can separate them.
  for (std::uint32_t k = 0; k < 64; ++k) table.add(atomKey(0, AtomKind::Word, k), 7, 1.0, 1.0);  // one hash
  ASSERT_EQ(table.size(), kKeys + 64);
  for (std::uint32_t k = 0; k < kKeys; k += 101) {
    ASSERT_EQ(table.find(keyOf(k), featuroidKeyHash(keyOf(k))), k);
    EXPECT_EQ(table.entry(k).count, 2u);
    EXPECT_EQ(table.entry(k).rankSum, 2.0 * k);
    EXPECT_EQ(table.entry(k).scoreSum, 1.0);
  }
  for (std::uint32_t k = 0; k < 64; ++k) EXPECT_EQ(table.find(atomKey(0, AtomKind::Word, k), 7), kKeys + k);
  // This key shares hash 7 with the stored ones but has another namespace, so a match on the hash
  // alone would wrongly find an entry.
  EXPECT_EQ(table.find(atomKey(1, AtomKind::Word, 0), 7), std::nullopt);
  EXPECT_EQ(table.find(keyOf(kKeys), featuroidKeyHash(keyOf(kKeys))), std::nullopt);
}

TEST(FeaturoidAggregation, MergesEveryOccurrenceAsTheFeaturoidMapDoes) {
  // Many items of a few words and numbers in a few columns, shapes and bigrams.
  std::mt19937 random(3);
  std::vector<LineRecord> records;
  std::vector<double> ranks;
  const auto text = [&](int words) {
    std::string t;
    for (int k = 0; k < words; ++k) t += (k ? " " : "") + std::string(random() % 2 ? "w" : "W") + std::to_string(random() % 40);
    // About one text in five is a bare number, so that columns mix numerical values with plain
    // lengths.
    return random() % 5 == 0 ? std::to_string(random() % 9) : t;
  };
  for (int i = 0; i < 500; ++i) {
    // Scores are multiples of 1/128 below 8 and ranks are whole numbers, so their sums are exact
    // in a double. The comparison below can therefore ask for equality whatever the order of
    // addition.
    records.push_back(LineRecord{text(2) + "\t" + text(1), text(3), text(2), RecordNumber(i + 1),
                                 std::ldexp(static_cast<double>(random() % 1000), -7)});
    // Integer division gives three neighbouring records one rank: 1, 1, 1, 2, 2, 2 and so on.
    ranks.push_back(1.0 + i / 3);
  }
  records[0].score = -0.0;  // a first score of -0.0 stays -0.0
  BlackBoxDebuggingOptions options;
  options.wordShapes = options.bigrams = options.numericalFeatures = true;
  const FeaturoidAggregates expected = folded(records, ranks, options);
  for (const unsigned shards : {1u, 2u, 7u}) {
    // A batch of 1000 takes all 500 records at once; batches of 37 make the sums continue over
    // many calls.
    for (const std::size_t batch : {std::size_t{1000}, std::size_t{37}}) {
      EXPECT_EQ(entriesOf(aggregated(records, ranks, options, shards, batch)), expected) << shards << " " << batch;
    }
  }

  // A NaN score spoils the score sum and nothing else.
  const Aggregated spoiled = aggregated({{"", "w", "", 1, std::nan("")}, {"", "w", "", 2, 0.5}}, {1.0, 2.0}, {}, 1, 10);
  const ExistentialTable::Entry& sums = spoiled.aggregation.shard(0).unary.entry(0);
  EXPECT_TRUE(std::isnan(sums.scoreSum));
  EXPECT_EQ(sums.rankSum, 3.0);
  EXPECT_EQ(sums.count, 2u);
}

// The paired factors are the unary featuroids that reach the threshold, placed in the
// factor order; a pair of two of an item counts once per item, the lesser place first.
TEST(FeaturoidAggregation, PairsTheFactorsThatReachTheThreshold) {
  const std::vector<LineRecord> records = {
      {"", "c b a", "", 1, 4.0}, {"", "b a", "", 2, 3.0}, {"", "c a", "", 3, 2.0}, {"", "rare", "", 4, 1.0}};
  const std::vector<double> ranks = {1.0, 2.0, 3.0, 4.0};
  const BlackBoxDebuggingOptions options;
  for (const unsigned shards : {1u, 3u}) {
    Aggregated run = aggregated(records, ranks, options, shards, 10);
    // The threshold is applied to the unary counts, so this must follow addUnary. With a minimum
    // of 2, exp:rare, seen once, gets no place.
    const PairedFactors paired(run.aggregation, FrequencyThreshold(mpz_class(2)), run.order);
    ASSERT_EQ(paired.size(), 3u);  // exp:a (3), exp:b (2), exp:c (2)
    for (std::uint32_t place = 0; place < paired.size(); ++place) {
      const FeaturoidKey& key = paired.keysInOrder()[place];
      EXPECT_EQ(renderPeggedExistentialFactor(run.order.existentialOf(key)), std::string("exp:") + char('a' + place));
    }
    std::vector<RankedItem> items;
    for (std::uint32_t i = 0; i < records.size(); ++i) items.push_back(RankedItem{i, ranks[i]});
    support::OrderedTasks oneThread(1);
    run.aggregation.addCartesian(run.cuts, items, paired, options, oneThread);
    std::map<std::pair<std::uint32_t, std::uint32_t>, ExistentialFactorAggregate> pairs;
    for (std::size_t s = 0; s < run.aggregation.shardCount(); ++s) {
      const ExistentialTable& table = run.aggregation.shard(s).cartesian;
      for (std::uint32_t e = 0; e < table.size(); ++e) {
        const ExistentialTable::Entry& entry = table.entry(e);
        EXPECT_TRUE(isCartesianKey(entry.key));
        // A pair found in two shards would overwrite its first part here, and the partial sums
        // would fail the comparison.
        pairs[{entry.key.first, entry.key.second}] = ExistentialFactorAggregate{entry.rankSum, entry.scoreSum, entry.count};
      }
    }
    // Places 0, 1, 2 are a, b, c. The pair a and b occurs in the first two records: ranks 1 + 2 =
    // 3, scores 4 + 3 = 7, count 2. The pair a and c takes the first and third: 1 + 3 = 4 and 4 +
    // 2 = 6. Only the first has b and c.
    const std::map<std::pair<std::uint32_t, std::uint32_t>, ExistentialFactorAggregate> expected = {
        {{0, 1}, {3.0, 7.0, 2}}, {{0, 2}, {4.0, 6.0, 2}}, {{1, 2}, {1.0, 4.0, 1}}};
    EXPECT_EQ(pairs, expected);
  }
}

}  // namespace
}  // namespace vantu
