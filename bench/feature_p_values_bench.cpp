// The p-value tests of the worst-features ranking at 10^5 and 10^6 items: the Kendall
// test of one numerical feature (z, p-value and quarter mean score) over all items, on
// distinct values, on heavily tied lengths and on values with NaN among them; and the
// Mann-Whitney test of as many word features. Each reports the fitted growth
// (the Kendall tests should fit N log N, the Mann-Whitney tests N).
// Build with -DVANTU_BENCHMARKS=ON (Release) and run bench/feature_p_values_bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include <gmpxx.h>

#include "data/statistics/feature_p_values.hpp"

namespace {

// The item ranks of a run: positions 1 to n, in runs of three tied scores.
std::vector<double> tiedRanks(std::size_t n) {
  std::vector<double> ranks(n);
  for (std::size_t i = 0; i < n; ++i) ranks[i] = static_cast<double>(i / 3 * 3) + 2.0;
  return ranks;
}

std::vector<double> randomScores(std::size_t n, std::mt19937_64& random) {
  std::uniform_real_distribution<double> score(0.0, 1.0);
  std::vector<double> scores(n);
  for (double& s : scores) s = score(random);
  return scores;
}

// Values that go weakly with the rank, in shuffled item order (as an aggregate holds
// them), with every `nanEvery`-th value NaN (none when 0).
template <typename Value>
void runNumericalTest(benchmark::State& state, Value maxValue, std::size_t nanEvery) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 random(16);
  std::vector<double> ranks = tiedRanks(n);
  std::shuffle(ranks.begin(), ranks.end(), random);
  const std::vector<double> scores = randomScores(n, random);
  std::vector<Value> values(n);
  std::uniform_real_distribution<double> noise(0.0, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double value =
        (ranks[i] / static_cast<double>(n) + noise(random)) * static_cast<double>(maxValue) / 2.0;
    values[i] = static_cast<Value>(value);
    if constexpr (std::is_floating_point_v<Value>) {
      if (nanEvery != 0 && i % nanEvery == 0) values[i] = std::nan("");
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantu::numericalFeatureTest(ranks, scores, values));
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void kendallDistinctValues(benchmark::State& state) { runNumericalTest<double>(state, 1e9, 0); }
void kendallValuesWithNaN(benchmark::State& state) { runNumericalTest<double>(state, 1e9, 10); }
void kendallTiedLengths(benchmark::State& state) { runNumericalTest<std::int64_t>(state, 200, 0); }

// One call per word feature: n features of 10^6 items with counts from 1 to 1000.
void mannWhitneyFeatures(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const mpz_class total = 1'000'000;
  std::mt19937_64 random(17);
  std::uniform_int_distribution<long> count(1, 1000);
  std::vector<mpz_class> counts(n);
  std::vector<double> rankSums(n), scoreSums(n);
  for (std::size_t i = 0; i < n; ++i) {
    counts[i] = count(random);
    rankSums[i] = static_cast<double>(counts[i].get_si()) * 480'000.0;
    scoreSums[i] = static_cast<double>(counts[i].get_si()) * 0.3;
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += vantu::mannWhitneyLowerTailP(total, rankSums[i], counts[i]);
      sum += vantu::existentialMeanScore(scoreSums[i], counts[i]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100'000)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(kendallDistinctValues)->Apply(sizes)->Complexity(benchmark::oNLogN);
BENCHMARK(kendallValuesWithNaN)->Apply(sizes)->Complexity(benchmark::oNLogN);
BENCHMARK(kendallTiedLengths)->Apply(sizes)->Complexity(benchmark::oNLogN);
BENCHMARK(mannWhitneyFeatures)->Apply(sizes)->Complexity(benchmark::oN);

}  // namespace
BENCHMARK_MAIN();
