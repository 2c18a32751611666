#pragma once

// Bootstrap resampling: a metric is evaluated on n resamples of the test set's per-item
// values, drawn with replacement. Resample i is drawn by a generator seeded with i, so it
// depends only on i and on the items, never on n, and every run repeats bit for bit.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/ordered_tasks.hpp"

namespace vantu {

// The instruction sets that the vectorised steps of the draws are compiled for, from the
// narrowest; every one gives the same numbers. By default the widest this machine has.
enum class VectorCode { Baseline, Avx2, Avx512 };
VectorCode machineVectorCode();
bool runsOnThisMachine(VectorCode code);

// L'Ecuyer's combined multiplicative congruential generator (1988) in 32-bit signed
// arithmetic.
class BootstrapGenerator {
 public:
  // Seeds with `seed` truncated to 32 bits and masked to 31; a seed i with
  // 1 <= i < 2147483562 gives the state (i + 1, 1).
  explicit BootstrapGenerator(std::int64_t seed);

  // Advances the state and returns a number in 1..2147483562.
  std::int32_t next();

  // Fills `numbers` with what as many calls of next() would return, and leaves the
  // generator as those calls would. The numbers are worked out in independent lanes, each
  // moved several steps at a time, in code the compiler vectorises for `code`.
  void fill(std::span<std::int32_t> numbers, VectorCode code = machineVectorCode());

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

  // Draws the next min(indexes.size(), left to draw) indexes into the front of
  // `indexes`, as many calls of next() would, and returns how many.
  std::size_t fill(std::span<std::uint64_t> indexes, VectorCode code = machineVectorCode());

 private:
  BootstrapGenerator generator_;
  std::uint64_t itemCount_;
  std::uint64_t drawn_ = 0;
  // With one generator number per draw (itemCount_ * 1000 within its range), the index is
  // that number less one modulo itemCount_, taken exactly with the inverse of itemCount_.
  bool oneNumberPerDraw_;
  double inverseCount_;
};

// One resample as a pull stream over the shared item array: each call hands out a
// reference to the next drawn item, or nullptr at the end (and ever after). The items
// are never copied; the array outlives the resample. The indexes are drawn a block at a
// time, and each item is fetched into the cache kAhead draws before it is handed out,
// since the draws jump about a large array.
template <typename Item>
class Resample {
 public:
  Resample(const std::vector<Item>& items, std::int64_t sampleNumber)
      : items_(items), indexes_(sampleNumber, items.size()) {
    refill();
    for (std::size_t i = 0; i < std::min(kAhead, filled_); ++i) prefetch(i);
  }

  const Item* next() {
    if (next_ == refillAt_) refill();
    if (next_ == filled_) return nullptr;
    // Past filled_ the slots hold indexes drawn earlier, or 0: always items of the array.
    prefetch(next_ + kAhead);
    return &items_[drawn_[next_++]];
  }

  // Calls `consume(item)` with each item left, in the order next() would hand them out,
  // and leaves the resample at its end. The items of a block go by in a loop of their
  // own, with no call in it but `consume`, so that what it sums can stay in registers.
  template <typename Consume>
  void forEachItem(Consume&& consume) {
    while (true) {
      if (next_ == refillAt_) refill();
      const std::size_t end = std::min(filled_, refillAt_);
      if (next_ == end) return;
      for (std::size_t slot = next_; slot != end; ++slot) {
        prefetch(slot + kAhead);
        consume(items_[drawn_[slot]]);
      }
      next_ = end;
    }
  }

 private:
  static constexpr std::size_t kBlock = 512;
  static constexpr std::size_t kAhead = 64;
  static constexpr std::size_t kNever = ~std::size_t{0};

  void prefetch(std::size_t slot) const { __builtin_prefetch(items_.data() + drawn_[slot]); }

  // Moves the kAhead indexes not handed out yet to the front and draws more behind them.
  void refill() {
    const std::size_t kept = filled_ - next_;
    std::copy(drawn_.begin() + next_, drawn_.begin() + filled_, drawn_.begin());
    const std::size_t wanted = kBlock - kept;
    const std::size_t got = indexes_.fill(std::span(drawn_).subspan(kept, wanted));
    next_ = 0;
    filled_ = kept + got;
    refillAt_ = got == wanted ? filled_ - kAhead : kNever;
  }

  const std::vector<Item>& items_;
  ResampleIndexes indexes_;
  // The block of drawn indexes, then room for reading kAhead slots past its end.
  std::array<std::uint64_t, kBlock + kAhead> drawn_{};
  std::size_t next_ = 0;      // the slot of the next index to hand out
  std::size_t filled_ = 0;    // the slots drawn so far
  std::size_t refillAt_ = 0;  // the slot at which to draw more, kNever once all are drawn
};

// Resampling runs on every thread when it draws at least this many items in all.
inline constexpr std::uint64_t kParallelResamplingDraws = 1 << 20;

// Evaluates `evaluateSample` once on each of the resamples 1..samples and returns the
// values in sample order. `evaluateSample` is called with a `Resample<Item>&` and returns
// one value; it must be safe to call on several threads at once, since the resamples of
// a large resampling (kParallelResamplingDraws draws or more) are evaluated on `threads`
// threads, each one whole on one thread. A failure inside it propagates: the failure of
// the first failing sample, as a run of one sample after another would raise it (a
// small resampling stops right there). Fewer than one sample gives the empty list
// without evaluating anything.
template <typename Item, typename Evaluate>
  requires std::invocable<Evaluate&, Resample<Item>&>
auto bootstrapResampleItems(std::int64_t samples, const std::vector<Item>& items, unsigned threads,
                            Evaluate evaluateSample) {
  using Value = std::invoke_result_t<Evaluate&, Resample<Item>&>;
  if (samples < 1) return std::vector<Value>();
  const auto count = static_cast<std::uint64_t>(samples);
  const bool large = count * items.size() >= kParallelResamplingDraws;
  support::OrderedTasks tasks(large ? threads : 1);
  return tasks.collect(count, [&](std::size_t i) {
    Resample<Item> resample(items, static_cast<std::int64_t>(i) + 1);
    return std::invoke(evaluateSample, resample);
  });
}

// The stream form: pulls every item from `nextItem` (a callable returning
// std::optional<Item>, nothing at the end) before the first sample, even when no sample
// is asked for, then runs bootstrapResampleItems over them.
template <typename Pull, typename Evaluate>
  requires requires(Pull& pull) { *pull(); }
auto bootstrapResample(std::int64_t samples, Pull nextItem, unsigned threads, Evaluate evaluateSample) {
  using Item = std::remove_cvref_t<decltype(*nextItem())>;
  std::vector<Item> items;
  while (auto item = nextItem()) items.push_back(std::move(*item));
  return bootstrapResampleItems(samples, items, threads, std::move(evaluateSample));
}

}  // namespace vantu
