#include "data/statistics/bootstrap.hpp"

namespace vantu {
namespace {

constexpr std::int64_t kModulus1 = 2147483563;
constexpr std::int64_t kModulus2 = 2147483399;
constexpr std::int64_t kRange = kModulus1 - 1;  // next() yields 1..kRange

// One multiplicative congruential step by Schrage's method, without overflow.
std::int32_t schrageStep(std::int32_t s, std::int64_t quotient, std::int64_t multiplier,
                         std::int64_t remainder, std::int64_t modulus) {
  const std::int64_t k = s / quotient;
  std::int64_t next = multiplier * (s - k * quotient) - k * remainder;
  if (next < 0) next += modulus;
  return static_cast<std::int32_t>(next);
}

}  // namespace

BootstrapGenerator::BootstrapGenerator(std::int64_t seed) {
  const std::int64_t s = static_cast<std::int64_t>(static_cast<std::uint32_t>(seed) & 2147483647u);
  s1_ = static_cast<std::int32_t>(s % (kModulus1 - 1) + 1);
  s2_ = static_cast<std::int32_t>((s / (kModulus1 - 1)) % (kModulus2 - 1) + 1);
}

std::int32_t BootstrapGenerator::next() {
  s1_ = schrageStep(s1_, 53668, 40014, 12211, kModulus1);
  s2_ = schrageStep(s2_, 52774, 40692, 3791, kModulus2);
  std::int32_t z = s1_ - s2_;
  if (z < 1) z += static_cast<std::int32_t>(kRange);
  return z;
}

std::uint64_t BootstrapGenerator::drawIndex(std::uint64_t count) {
  // Enough generator digits in base kRange to cover count * 1000 values, so the bias of
  // the final modulo stays below one in a thousand.
  using Wide = unsigned __int128;
  const Wide target = static_cast<Wide>(count) * 1000;
  Wide value = 0;
  Wide magnitude = 1;
  while (magnitude < target) {
    value = value * kRange + static_cast<Wide>(next() - 1);
    magnitude *= kRange;
  }
  return static_cast<std::uint64_t>(value % count);
}

ResampleIndexes::ResampleIndexes(std::int64_t sampleNumber, std::uint64_t itemCount)
    : generator_(sampleNumber),
      itemCount_(itemCount),
      // One generator number covers count * 1000 values: then drawIndex's value is that
      // number less one (below 2^31), and its remainder has a 32-bit dividend and divisor.
      oneNumberPerDraw_(itemCount > 0 && itemCount <= static_cast<std::uint64_t>(kRange) / 1000),
      moduloMultiplier_(oneNumberPerDraw_ ? ~std::uint64_t{0} / itemCount + 1 : 0) {}

std::optional<std::uint64_t> ResampleIndexes::next() {
  if (drawn_ == itemCount_) return std::nullopt;
  ++drawn_;
  if (oneNumberPerDraw_) {
    // The remainder by multiplication (Lemire, Kaser and Kurz, 2019): the fraction
    // dividend / itemCount_ in 64 bits, times itemCount_, keeps its integer part.
    const auto dividend = static_cast<std::uint64_t>(generator_.next() - 1);
    const std::uint64_t fraction = moduloMultiplier_ * dividend;
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(fraction) * itemCount_) >> 64);
  }
  return generator_.drawIndex(itemCount_);
}

}  // namespace vantu
