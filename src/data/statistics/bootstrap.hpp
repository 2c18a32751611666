#pragma once

// Bootstrap resampling: a metric is evaluated on n resamples of the test set's per-item
// values, drawn with replacement. Resample i is drawn by a generator seeded with i, so it
// depends only on i and on the items, never on n, and every run repeats bit for bit.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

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
};

// One resample as a pull stream over the shared item array: each call hands out a
// reference to the next drawn item, or nullptr at the end (and ever after). The items
// are never copied; the array outlives the resample.
template <typename Item>
class Resample {
 public:
  Resample(const std::vector<Item>& items, std::int64_t sampleNumber)
      : items_(items), indexes_(sampleNumber, items.size()) {}

  const Item* next() {
    const std::optional<std::uint64_t> index = indexes_.next();
    return index ? &items_[*index] : nullptr;
  }

 private:
  const std::vector<Item>& items_;
  ResampleIndexes indexes_;
};

// Evaluates `evaluateSample` once on each of the resamples 1..samples, in order, one
// after the other, and returns the values in sample order. `evaluateSample` is called
// with a `Resample<Item>&` and returns one value; a failure inside it propagates.
// Fewer than one sample gives the empty list without evaluating anything.
template <typename Item, typename Evaluate>
  requires std::invocable<Evaluate&, Resample<Item>&>
auto bootstrapResampleItems(std::int64_t samples, const std::vector<Item>& items,
                            Evaluate evaluateSample) {
  using Value = std::invoke_result_t<Evaluate&, Resample<Item>&>;
  std::vector<Value> values;
  for (std::int64_t i = 1; i <= samples; ++i) {
    Resample<Item> resample(items, i);
    values.push_back(std::invoke(evaluateSample, resample));
  }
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
