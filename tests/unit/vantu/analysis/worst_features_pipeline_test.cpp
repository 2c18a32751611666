#include "vantu/analysis/worst_features_pipeline.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/record_streams.hpp"
#include "vantu/analysis/feature_rows.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

std::vector<std::string> rankingRows(const std::vector<LineRecord>& records, const BlackBoxDebuggingOptions& options,
                                     unsigned threads, bool reversed = false, const std::string& metric = "MAE") {
  const VantuSpecification specification = specificationWithMetric(metric);
  const auto ranking =
      runWorstFeaturesPipeline(reversed, specification, options, nullptr, std::nullopt, recordStream(records), threads);
  std::vector<std::string> rows;
  while (auto feature = ranking->next()) {
    rows.emplace_back();
    appendFeatureRow(rows.back(), *feature);
  }
  return rows;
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
  for (const unsigned threads : {1u, 4u}) EXPECT_EQ(rankingRows(derivedScenario(), {}, threads), expected);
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

// Items 70 and 150 point past their reference: the error of the first in stream order,
// on any number of threads.
TEST(WorstFeaturesPipeline, AFailingItemStopsTheRankingWithTheFirstError) {
  References references;
  references.texts.emplace(1, "short");
  std::vector<LineRecord> records;
  for (int i = 1; i <= 200; ++i) {
    const bool bad = i == 70 || i == 150;
    records.push_back(LineRecord{bad ? "1 0-9" : "1 0-2", "0", "0", RecordNumber(i), 200.0 - i});
  }
  const VantuSpecification specification = specificationWithMetric("MAE");
  for (const unsigned threads : {1u, 4u}) {
    const auto ranking = runWorstFeaturesPipeline(false, specification, {}, &references, std::nullopt,
                                                  recordStream(records), threads);
    try {
      ranking->next();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 8), "Line 70:") << e.what();
    }
  }
}

// Many items of random words, shapes, bigrams and numbers: the ranking is the same on
// one thread and on several.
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
  BlackBoxDebuggingOptions options;
  options.wordShapes = true;
  options.bigrams = true;
  options.numericalFeatures = true;
  const std::vector<std::string> single = rankingRows(records, options, 1);
  EXPECT_GT(single.size(), 70000u);
  EXPECT_EQ(rankingRows(records, options, 6), single);
}

}  // namespace
}  // namespace vantu
