#pragma once

// Bootstrap resampling: a metric is evaluated on n resamples of the test set's per-item
// values, drawn with replacement. Resample i is drawn by a generator seeded with i, so it
// depends only on i and on the items, never on n, and every run repeats bit for bit.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/worker_pool.hpp"

namespace vantu {

// L'Ecuyer's combined multiplicative congruential generator (1988) in 32-bit signed
// arithmetic.
class BootstrapGenerator {
 public:
  // Seeds with `seed` truncated to 32 bits and masked to 31; a seed i with
  // 1 <= i < 2147483562 gives the state (i + 1, 1).
  explicit BootstrapGenerator(std::int64_t seed);

  // Advances the state and returns a number in 1..2147483562.
  std::int32_t next();

  // Draws an index uniformly from 0 to count - 1 (count >= 1), advancing the generator
  // once for counts up to 2147483 and as often as needed beyond.
  std::uint64_t drawIndex(std::uint64_t count);

  std::int32_t state1() const { return s1_; }
  std::int32_t state2() const { return s2_; }

 private:
  std::int32_t s1_;
  std::int32_t s2_;
};

// The item indexes of resample `sampleNumber` over `itemCount` items, drawn one at a
// time as they are asked for: exactly itemCount of them, then the end.
class ResampleIndexes {
 public:
  ResampleIndexes(std::int64_t sampleNumber, std::uint64_t itemCount);

  // The next index in 0..itemCount - 1, or nothing once itemCount have been drawn.
  std::optional<std::uint64_t> next();

 private:
  BootstrapGenerator generator_;
  std::uint64_t itemCount_;
  std::uint64_t drawn_ = 0;
  // With one generator number per draw (itemCount_ * 1000 within its range), the index is
  // that number less one modulo itemCount_, taken with this multiplier: 2^64 / itemCount_
  // rounded up, exact for every 32-bit dividend and divisor.
  bool oneNumberPerDraw_;
  std::uint64_t moduloMultiplier_;
};

// One resample as a pull stream over the shared item array: each call hands out a
// reference to the next drawn item, or nullptr at the end (and ever after). The items
// are never copied; the array outlives the resample. The indexes are drawn a few items
// ahead and those items fetched into the cache meanwhile, since the draws jump about a
// large array.
template <typename Item>
class Resample {
 public:
  Resample(const std::vector<Item>& items, std::int64_t sampleNumber)
      : items_(items), indexes_(sampleNumber, items.size()) {
    while (ahead_ < kAhead && drawAhead(ahead_)) ++ahead_;
  }

  const Item* next() {
    if (ahead_ == 0) return nullptr;
    const std::uint64_t index = drawn_[first_];
    if (!drawAhead(first_)) --ahead_;
    first_ = (first_ + 1) % kAhead;
    return &items_[index];
  }

 private:
  static constexpr std::size_t kAhead = 64;

  // Draws the next index into drawn_[slot] and fetches its item; false at the end.
  bool drawAhead(std::size_t slot) {
    const std::optional<std::uint64_t> index = indexes_.next();
    if (!index) return false;
    drawn_[slot] = *index;
    __builtin_prefetch(&items_[*index]);
    return true;
  }

  const std::vector<Item>& items_;
  ResampleIndexes indexes_;
  std::array<std::uint64_t, kAhead> drawn_{};
  std::size_t first_ = 0;  // the slot of the next index to hand out
  std::size_t ahead_ = 0;  // indexes drawn and not handed out
};

// Resampling runs on every thread when it draws at least this many items in all.
inline constexpr std::uint64_t kParallelResamplingDraws = 1 << 20;

// Evaluates `evaluateSample` once on each of the resamples 1..samples and returns the
// values in sample order. `evaluateSample` is called with a `Resample<Item>&` and returns
// one value; it must be safe to call on several threads at once, since the resamples of
// a large resampling (kParallelResamplingDraws draws or more) are evaluated on every
// thread, each one whole on one thread. A failure inside it propagates: the failure of
// the first failing sample, as a run of one sample after another would raise it (a
// small resampling stops right there). Fewer than one sample gives the empty list
// without evaluating anything.
template <typename Item, typename Evaluate>
  requires std::invocable<Evaluate&, Resample<Item>&>
auto bootstrapResampleItems(std::int64_t samples, const std::vector<Item>& items,
                            Evaluate evaluateSample) {
  using Value = std::invoke_result_t<Evaluate&, Resample<Item>&>;
  std::vector<Value> values;
  if (samples < 1) return values;
  const auto count = static_cast<std::uint64_t>(samples);
  const unsigned threads = support::defaultThreadCount();
  if (threads == 1 || count == 1 || count * items.size() < kParallelResamplingDraws) {
    for (std::int64_t i = 1; i <= samples; ++i) {
      Resample<Item> resample(items, i);
      values.push_back(std::invoke(evaluateSample, resample));
    }
    return values;
  }
  std::vector<std::optional<Value>> sampleValues(count);
  std::mutex failureMutex;
  std::optional<std::pair<std::uint64_t, std::exception_ptr>> firstFailure;
  support::WorkerPool pool(threads);
  pool.run(count, [&](std::size_t i) {
    try {
      Resample<Item> resample(items, static_cast<std::int64_t>(i) + 1);
      sampleValues[i].emplace(std::invoke(evaluateSample, resample));
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!firstFailure || i < firstFailure->first) firstFailure.emplace(i, std::current_exception());
    }
  });
  if (firstFailure) std::rethrow_exception(firstFailure->second);
  values.reserve(count);
  for (std::optional<Value>& value : sampleValues) values.push_back(std::move(*value));
  return values;
}

// The stream form: pulls every item from `nextItem` (a callable returning
// std::optional<Item>, nothing at the end) before the first sample, even when no sample
// is asked for, then runs bootstrapResampleItems over them.
template <typename Pull, typename Evaluate>
  requires requires(Pull& pull) { *pull(); }
auto bootstrapResample(std::int64_t samples, Pull nextItem, Evaluate evaluateSample) {
  using Item = std::remove_cvref_t<decltype(*nextItem())>;
  std::vector<Item> items;
  while (auto item = nextItem()) items.push_back(std::move(*item));
  return bootstrapResampleItems(samples, items, std::move(evaluateSample));
}

}  // namespace vantu
