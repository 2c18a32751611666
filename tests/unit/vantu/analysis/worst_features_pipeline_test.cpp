#include "vantu/analysis/worst_features_pipeline.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/record_streams.hpp"
#include "vantu/analysis/feature_p_value.hpp"
#include "vantu/analysis/feature_rows.hpp"
#include "vantu/analysis/item_ranking.hpp"
#include "vantu/analysis/line_factors.hpp"
#include "vantu/features/factor_extraction.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/featuroid_map.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/orderings.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

struct RunSetup {
  BlackBoxDebuggingOptions options;
  bool reversed = false;
  std::string metric = "MAE";
  std::optional<Tokenizer> tokenizer;
  std::optional<std::vector<std::string>> header;
  const References* references = nullptr;
};

VantuSpecification specificationOf(const RunSetup& run) {
  VantuSpecification specification = specificationWithMetric(run.metric);
  specification.tokenizer = run.tokenizer;
  return specification;
}

std::optional<TabularHeader> headerOf(const RunSetup& run) {
  if (!run.header) return std::nullopt;
  return TabularHeader::fromNames(*run.header);
}

std::unique_ptr<WorstFeatures> pipelineOf(const std::vector<LineRecord>& records, const RunSetup& run,
                                          const VantuSpecification& specification, unsigned threads) {
  return runWorstFeaturesPipeline(run.reversed, specification, run.options, run.references, headerOf(run),
                                  recordStream(records), threads);
}

std::vector<std::string> rowsOf(const std::vector<LineRecord>& records, const RunSetup& run, unsigned threads) {
  const VantuSpecification specification = specificationOf(run);
  const auto ranking = pipelineOf(records, run, specification, threads);
  std::vector<std::string> rows;
  while (auto feature = ranking->next()) {
    rows.emplace_back();
    appendFeatureRow(rows.back(), *feature);
  }
  return rows;
}

std::string printedRows(const std::vector<LineRecord>& records, const RunSetup& run, unsigned threads) {
  const VantuSpecification specification = specificationOf(run);
  std::ostringstream out;
  pipelineOf(records, run, specification, threads)->printRows(out);
  return out.str();
}

std::vector<std::string> rankingRows(const std::vector<LineRecord>& records, const BlackBoxDebuggingOptions& options,
                                     unsigned threads) {
  RunSetup setup;
  setup.options = options;
  return rowsOf(records, setup, threads);
}

// The ranking as the plain stages give it, one after the other: the records sorted and
// ranked as the line-by-line driver and the ranking stage do, cut by the extraction
// (with --cartesian the pairs of the factors counted at least the Cartesian threshold
// times), folded into the featuroid map, held to the minimum frequency, tested, NaN
// p-values dropped, stably sorted by p-value and the Cartesian rows filtered.
std::vector<std::string> referenceRows(const std::vector<LineRecord>& records, const RunSetup& run) {
  const VantuSpecification specification = specificationOf(run);
  const BlackBoxDebuggingOptions& options = run.options;
  const FactorExtraction extraction{run.tokenizer, options, run.references, headerOf(run)};
  const ResultOrdering ordering = run.reversed ? ResultOrdering::FirstTheBest : ResultOrdering::FirstTheWorst;
  const auto ranked = rankStage(
      run.reversed, specification,
      orderLineRecords(ordering, getMetricOrdering(mainMetric(specification)), recordStream(records)));
  std::vector<LineWithPeggedFactors> lines;
  while (auto item = ranked->next()) {
    LineWithPeggedFactors line{item->rank, item->element.score, {}};
    appendRecordFactors(extraction, item->element, line.factors);
    lines.push_back(std::move(line));
  }
  FactorCountMap counts;
  for (const LineWithPeggedFactors& line : lines) countExistentialFactors(line.factors, counts);
  const ExistentialFactorSet frequent = frequentExistentialFactors(counts, cartesianFrequencyThreshold(options));

  FeaturoidMap map;
  for (LineWithPeggedFactors& line : lines) {
    const double rank = line.rank, score = line.score;
    const LineWithFactors factors =
        options.cartesian ? withCartesianFactors(std::move(line), frequent) : withUnaryFactors(std::move(line));
    for (const LineFactor& factor : factors.factors) {
      const auto* unary = std::get_if<UnaryFactor>(&factor);
      const auto* number = unary ? std::get_if<NumericalFactor>(&unary->factor.factor) : nullptr;
      if (number == nullptr) {
        map.add(featuroidOf(factor), ExistentialFactorAggregate{rank, score, 1});
      } else if (number->value) {
        map.add(featuroidOf(factor), NumericalValueAggregate{{rank}, {score}, {number->length}, {*number->value}});
      } else {
        map.add(featuroidOf(factor), LengthAggregate{{rank}, {score}, {number->length}});
      }
    }
  }
  const mpz_class total(static_cast<unsigned long>(records.size()));
  std::vector<FeatureWithPValue> tested;
  for (const auto& [featuroid, aggregate] : std::move(map).entries()) {
    if (const auto* existential = std::get_if<ExistentialFactorAggregate>(&aggregate)) {
      const mpz_class count(static_cast<unsigned long>(existential->count));
      if (count < options.minFrequency || total - count < options.minFrequency) continue;
    }
    FeatureWithPValue row = calculatePValue(records.size(), featuroid, aggregate);
    if (!std::isnan(row.pValue)) tested.push_back(std::move(row));
  }
  std::stable_sort(tested.begin(), tested.end(),
                   [](const FeatureWithPValue& a, const FeatureWithPValue& b) { return a.pValue < b.pValue; });
  std::vector<std::string> rows;
  ExistentialFactorSet shown;
  for (const FeatureWithPValue& row : tested) {
    if (options.cartesian && !splitFeatureWithPValue(row, shown)) continue;
    rows.emplace_back();
    appendFeatureRow(rows.back(), row);
  }
  return rows;
}

std::string joinedRows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// MAE, ten items worst first (expected 0, outputs 10 down to 1), foo in the input of
// items 1, 2 and 4, bar in the others.
std::vector<LineRecord> derivedScenario() {
  std::vector<LineRecord> records;
  for (int i = 1; i <= 10; ++i) {
    const bool foo = i == 1 || i == 2 || i == 4;
    records.push_back(LineRecord{foo ? "foo" : "bar", "0", std::to_string(11 - i), RecordNumber(i), 11.0 - i});
  }
  return records;
}

TEST(WorstFeaturesPipeline, RanksTheFeaturesOfTheDerivedScenario) {
  const std::vector<std::string> expected = {
      "in<1>:foo\t3\t8.66666667\t0.01518423611712699000",
      "out:10\t1\t10.00000000\t0.05859254359906903000",
      "out:9\t1\t9.00000000\t0.11150873497330746000",
      "out:8\t1\t8.00000000\t0.19204412473692606000",
      "out:7\t1\t7.00000000\t0.30075406722029496000",
      "out:6\t1\t6.00000000\t0.43090221652450544000",
      "out:5\t1\t5.00000000\t0.56909778347549460000",
      "out:4\t1\t4.00000000\t0.69924593277970500000",
      "out:3\t1\t3.00000000\t0.80795587526307400000",
      "out:2\t1\t2.00000000\t0.88849126502669250000",
      "out:1\t1\t1.00000000\t0.94140745640093090000",
      "in<1>:bar\t7\t4.14285714\t0.98481576388287310000",
  };
  // The items come in file order: the same ranking whatever that order is.
  std::vector<LineRecord> shuffled = derivedScenario();
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(2));
  for (const unsigned threads : {1u, 4u}) {
    EXPECT_EQ(rankingRows(derivedScenario(), {}, threads), expected);
    EXPECT_EQ(rankingRows(shuffled, {}, threads), expected);
  }
}

TEST(WorstFeaturesPipeline, HoldsWordLikeFeaturoidsToTheMinimumFrequency) {
  BlackBoxDebuggingOptions options;
  options.minFrequency = 4;  // 4 <= count <= 6 of ten: none of foo (3), bar (7), the outputs (1)
  EXPECT_EQ(rankingRows(derivedScenario(), options, 1), std::vector<std::string>{});

  // With 0, exp:0 (in every item) is tested, its p-value is undefined and it is dropped.
  options.minFrequency = 0;
  const std::vector<std::string> rows = rankingRows(derivedScenario(), options, 1);
  EXPECT_EQ(rows.size(), 12u);
  for (const std::string& row : rows) EXPECT_NE(row.substr(0, 6), "exp:0\t");

  EXPECT_EQ(rankingRows({}, {}, 1), std::vector<std::string>{});
}

TEST(WorstFeaturesPipeline, EqualPValuesKeepTheFeaturoidOrder) {
  // Two identical outputs: every change 0, one run of ties, every p-value 0.5.
  std::vector<LineRecord> records = derivedScenario();
  for (LineRecord& record : records) record.score = 0.0;
  const std::vector<std::string> rows = rankingRows(records, {}, 3);
  const std::vector<std::string> expectedStarts = {"out:1\t", "out:10\t", "out:2\t", "out:3\t",    "out:4\t",
                                                   "out:5\t", "out:6\t",  "out:7\t", "out:8\t",    "out:9\t",
                                                   "in<1>:bar\t", "in<1>:foo\t"};
  ASSERT_EQ(rows.size(), expectedStarts.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].substr(0, expectedStarts[i].size()), expectedStarts[i]);
    EXPECT_EQ(rows[i].substr(rows[i].size() - 22), "0.50000000000000000000");
  }
}

// Six items worst first: x and y together only in the two worst ones, so the pair
// x~~y ranks above x and y alone and is listed; the pairs of x or y with the words of
// every item tie with x or y and are withheld after them.
TEST(WorstFeaturesPipeline, CartesianPairsAreWithheldAfterOneOfTheirFactors) {
  std::vector<LineRecord> records;
  for (const char* input : {"x y", "x y", "x", "y", "x", "y"}) {
    records.push_back(LineRecord{input, "0", "0", records.size() + 1, 6.0 - double(records.size())});
  }
  BlackBoxDebuggingOptions options;
  options.cartesian = true;
  const std::vector<std::string> expected = {
      "in<1>:x~~in<1>:y\t2\t5.50000000\t0.03203875322552978000",
      "in<1>:x\t4\t4.25000000\t0.08245741127665068000",
      "in<1>:y\t4\t3.75000000\t0.32171442178181030000",
  };
  EXPECT_EQ(rankingRows(records, options, 2), expected);

  // x and y occur 4 times each: below a Cartesian threshold of 5 they make no pair.
  options.minCartesianFrequency = 5;
  EXPECT_EQ(rankingRows(records, options, 1), std::vector<std::string>(expected.begin() + 1, expected.end()));
}

// An item whose paired factors make more pairs than the limit stops the ranking with
// the error naming its line, the first such in file order; only factors that can pass
// the minimum frequency are paired.
TEST(WorstFeaturesPipeline, AnItemOfTooManyCartesianPairsIsAnError) {
  const auto words = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " w" + std::to_string(i);
    return text;
  };
  // 4473 factors make 10,001,628 pairs (4472 make 9,997,156).
  std::vector<LineRecord> records = {{"", "", "a", 1, 0.0}, {"", "", words(4473), 7, 2.0}, {"", "", words(4473), 9, 1.0}};
  BlackBoxDebuggingOptions options;
  options.cartesian = true;
  options.minFrequency = 0;
  const std::string message =
      "Line 7: the features of the item make more than 10000000 Cartesian pairs (--cartesian); a higher "
      "--min-cartesian-frequency pairs fewer of them";
  for (const unsigned threads : {1u, 3u}) {
    try {
      rankingRows(records, options, threads);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_NO_THROW(requireCartesianPairsWithinLimit(4472, 7));
  EXPECT_THROW(requireCartesianPairsWithinLimit(4473, 7), VantuException);

  // Every word occurs once: below a minimum frequency of 2 none is paired.
  records.pop_back();
  options.minFrequency = 2;
  EXPECT_EQ(rankingRows(records, options, 1), std::vector<std::string>{});
}

// Items 150 and 70 of the file point past their reference, 150 ranked before 70: the
// error of the first in the ranking's order, on any number of threads.
TEST(WorstFeaturesPipeline, AFailingItemStopsTheRankingWithTheFirstErrorInRankOrder) {
  References references;
  references.texts.emplace(1, "short");
  std::vector<LineRecord> records;
  for (int i = 1; i <= 200; ++i) {
    const bool bad = i == 70 || i == 150;
    records.push_back(LineRecord{bad ? "1 0-9" : "1 0-2", "0", "0", RecordNumber(i), double(i)});
  }
  const VantuSpecification specification = specificationWithMetric("MAE");
  for (const unsigned threads : {1u, 4u}) {
    const auto ranking = runWorstFeaturesPipeline(false, specification, {}, &references, std::nullopt,
                                                  recordStream(records), threads);
    try {
      ranking->next();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 9), "Line 150:") << e.what();
    }
  }
}

// Random items in random order (repeated and tied scores, a NaN, tabs, numbers,
// punctuation, words of two shapes): the ranking is the reference's, pulled or printed,
// on one thread and on several.
TEST(WorstFeaturesPipeline, TheRankingIsThatOfThePlainStages) {
  std::mt19937 random(5);
  const auto randomText = [&](int count, bool pointer) {
    static const std::vector<std::string> words = {"a", "b", "Ab", "c.", "d,e", "7", "-3.5", "x:y", "AB", "e", "f"};
    std::string text = pointer && random() % 3 == 0 ? "1 0-4" : "";
    for (int i = 0; i < count && text.empty(); ++i) {
      text += (i ? " " : "") + words[random() % words.size()] + std::to_string(random() % 4);
    }
    if (random() % 9 == 0) text = std::to_string(random() % 5);
    return text;
  };
  const auto records = [&](int count) {
    std::vector<LineRecord> list;
    for (int i = 0; i < count; ++i) {
      const double score = i == 3 ? std::nan("") : double(random() % 9);
      list.push_back(LineRecord{randomText(3, true) + "\t" + randomText(2, false), randomText(4, true),
                                randomText(5, false), RecordNumber(i + 1), score});
    }
    return list;
  };
  References references;
  references.texts.emplace(1, "ab c ab");
  std::vector<RunSetup> runs(8);
  runs[1].options.wordShapes = runs[1].options.bigrams = runs[1].options.numericalFeatures = true;
  runs[2].options.minFrequency = 3;
  runs[2].reversed = true;
  runs[3].tokenizer = Tokenizer::V13a;
  runs[3].options.bigrams = true;
  runs[4].header = std::vector<std::string>{"left", "left"};
  runs[4].options.numericalFeatures = true;
  runs[4].references = &references;
  runs[5].metric = "Accuracy";
  runs[6].options.cartesian = true;
  runs[6].options.wordShapes = true;
  runs[7].options.cartesian = true;
  runs[7].options.minCartesianFrequency = 4;
  runs[7].options.bigrams = true;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::vector<LineRecord> items = records(runs[r].options.cartesian ? 60 : 400);
    const std::vector<std::string> expected = referenceRows(items, runs[r]);
    EXPECT_GT(expected.size(), 10u) << r;
    for (const unsigned threads : {1u, 3u}) {
      EXPECT_EQ(rowsOf(items, runs[r], threads), expected) << r << " on " << threads;
      EXPECT_EQ(printedRows(items, runs[r], threads), joinedRows(expected)) << r << " on " << threads;
    }
  }
}

// Many items of random words, shapes, bigrams and numbers: the ranking is the same on
// one thread and on several, beyond one batch of rows.
TEST(WorstFeaturesPipeline, TheRankingDoesNotDependOnTheThreads) {
  std::mt19937 random(5);
  std::vector<LineRecord> records;
  const auto randomWords = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " w" : "w") + std::to_string(random() % 200000);
    return text;
  };
  for (int i = 0; i < 12000; ++i) {
    records.push_back(LineRecord{randomWords(3) + "\t" + std::to_string(random() % 50), std::to_string(random() % 7),
                                 randomWords(2), RecordNumber(i + 1), double((12000 - i) / 7)});
  }
  RunSetup setup;
  setup.options.wordShapes = true;
  setup.options.bigrams = true;
  setup.options.numericalFeatures = true;
  const std::vector<std::string> single = rowsOf(records, setup, 1);
  EXPECT_GT(single.size(), 70000u);
  EXPECT_EQ(rowsOf(records, setup, 6), single);
  EXPECT_EQ(printedRows(records, setup, 6), joinedRows(single));
}

}  // namespace
}  // namespace vantu
