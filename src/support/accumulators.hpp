#pragma once

// The sums and means of per-item values. Every sum of the program is folded by one of
// these, in arrival order from zero, so that the order of the additions (which decides
// the last bits of a double) and the overflow rule are the same everywhere. Each is a
// sink: `consume` takes the next value, `finish` gives the result so far.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

namespace vantu::support {

// One addition of a sum: doubles add as written; 64-bit integers wrap around (two's
// complement) instead of overflowing.
inline double addToSum(double sum, double value) { return sum + value; }
inline std::int64_t addToSum(std::int64_t sum, std::int64_t value) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(sum) + static_cast<std::uint64_t>(value));
}

// Componentwise sums of tuple-like values (std::tuple, std::pair, std::array of doubles
// and 64-bit integers), the running sum always the left operand.
template <typename Tuple>
class Sums {
 public:
  Sums() = default;
  explicit Sums(Tuple start) : sums_(std::move(start)) {}

  void consume(const Tuple& value) { addComponents(value, std::make_index_sequence<std::tuple_size_v<Tuple>>{}); }
  const Tuple& finish() const { return sums_; }

 private:
  template <std::size_t... I>
  void addComponents(const Tuple& value, std::index_sequence<I...>) {
    ((std::get<I>(sums_) = addToSum(std::get<I>(sums_), std::get<I>(value))), ...);
  }

  Tuple sums_{};
};

// The mean of doubles: their sum from 0.0 divided by their count; NaN when there is none.
class Mean {
 public:
  void consume(double value) {
    sum_ = sum_ + value;
    ++count_;
  }
  double finish() const { return sum_ / static_cast<double>(count_); }
  std::uint64_t count() const { return count_; }

 private:
  double sum_ = 0.0;
  std::uint64_t count_ = 0;
};

}  // namespace vantu::support
