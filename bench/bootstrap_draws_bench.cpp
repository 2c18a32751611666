// Bootstrap draws per second over 10^6 items: the generator's numbers one at a time and
// in blocks, the resample indexes one at a time and in blocks, and a whole resample
// summing the items it hands out (the draws plus the fetches from an 8 MB array).
// Build with -DVANTU_BENCHMARKS=ON (Release) and run bench/bootstrap_draws_bench.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/statistics/bootstrap.hpp"

namespace {

constexpr std::int64_t kDraws = 1'000'000;

void setDraws(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kDraws); }

void generatorNext(benchmark::State& state) {
  vantu::BootstrapGenerator generator(1);
  for (auto _ : state) {
    std::int32_t last = 0;
    for (std::int64_t i = 0; i < kDraws; ++i) last = generator.next();
    benchmark::DoNotOptimize(last);
  }
  setDraws(state);
}
BENCHMARK(generatorNext);

void generatorFill(benchmark::State& state) {
  vantu::BootstrapGenerator generator(1);
  std::array<std::int32_t, 512> numbers;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < kDraws; i += numbers.size()) {
      generator.fill(numbers);
      benchmark::DoNotOptimize(numbers.data());
    }
  }
  setDraws(state);
}
BENCHMARK(generatorFill);

void indexesNext(benchmark::State& state) {
  std::int64_t sample = 0;
  for (auto _ : state) {
    vantu::ResampleIndexes indexes(++sample, kDraws);
    std::uint64_t sum = 0;
    while (const auto index = indexes.next()) sum += *index;
    benchmark::DoNotOptimize(sum);
  }
  setDraws(state);
}
BENCHMARK(indexesNext);

void indexesFill(benchmark::State& state) {
  std::int64_t sample = 0;
  std::array<std::uint64_t, 512> block;
  for (auto _ : state) {
    vantu::ResampleIndexes indexes(++sample, kDraws);
    while (indexes.fill(block) != 0) benchmark::DoNotOptimize(block.data());
  }
  setDraws(state);
}
BENCHMARK(indexesFill);

// Resamples of kDraws items summed by `sum(resample)`.
template <typename Sum>
void resampleSums(benchmark::State& state, Sum sum) {
  std::vector<double> items(kDraws);
  for (std::int64_t i = 0; i < kDraws; ++i) items[i] = 1.0 / static_cast<double>(i + 1);
  std::int64_t sample = 0;
  for (auto _ : state) {
    vantu::Resample<double> resample(items, ++sample);
    benchmark::DoNotOptimize(sum(resample));
  }
  setDraws(state);
}

void resampleSum(benchmark::State& state) {
  resampleSums(state, [](vantu::Resample<double>& resample) {
    double sum = 0.0;
    while (const double* item = resample.next()) sum += *item;
    return sum;
  });
}
BENCHMARK(resampleSum);

// The same through forEachItem, as the bootstrap roads sum.
void resampleForEachItem(benchmark::State& state) {
  resampleSums(state, [](vantu::Resample<double>& resample) {
    double sum = 0.0;
    resample.forEachItem([&sum](double item) { sum += item; });
    return sum;
  });
}
BENCHMARK(resampleForEachItem);

}  // namespace

BENCHMARK_MAIN();
