#pragma once

// The remainder of 32-bit numbers by one divisor, fixed once, without a division: the
// divisor's reciprocal in 64 bits of fraction, multiplied twice (exact for every
// 32-bit number and divisor).

#include <cstdint>

namespace vantu::support {

class FastRemainder {
 public:
  // `divisor` at least 1.
  explicit FastRemainder(std::uint32_t divisor)
      : divisor_(divisor), reciprocal_(UINT64_MAX / divisor + 1) {}

  std::uint32_t remainder(std::uint32_t number) const {
    const std::uint64_t fraction = reciprocal_ * number;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(fraction) * divisor_) >> 64);
  }

 private:
  std::uint64_t divisor_;
  std::uint64_t reciprocal_;
};

}  // namespace vantu::support
