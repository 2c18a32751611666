#include "support/big_integer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantu::support {
namespace {

mpz_class powerOfTwo(unsigned exponent) {
  mpz_class value;
  mpz_ui_pow_ui(value.get_mpz_t(), 2, exponent);
  return value;
}

TEST(BigInteger, NearestDoubleRoundsOnceTiesToEven) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    mpz_class value;
    double nearest;
  };
  const mpz_class two64 = powerOfTwo(64);
  const Case cases[] = {
      {0, 0.0},
      {-5, -5.0},
      {powerOfTwo(53) + 1, std::ldexp(1.0, 53)},           // a tie, to the even neighbour
      {two64 + 1, std::ldexp(1.0, 64)},                    // below the tie
      {two64 + 2048, std::ldexp(1.0, 64)},                 // the tie, to the even neighbour
      {two64 + 2049, std::ldexp(1.0, 64) + 4096.0},        // a bit below the leading 64 decides
      {-(two64 + 2049), -(std::ldexp(1.0, 64) + 4096.0)},  //
      // An odd mantissa at a tie goes up.
      {(powerOfTwo(52) + 1) * powerOfTwo(13) + powerOfTwo(12), std::ldexp(4503599627370498.0, 13)},
      {(powerOfTwo(53) - 1) * powerOfTwo(971), std::numeric_limits<double>::max()},
      {powerOfTwo(1024) - 1, infinity},  // rounds up beyond the largest double
      {-powerOfTwo(2000), -infinity},
  };
  for (const Case& c : cases) EXPECT_EQ(nearestDouble(c.value), c.nearest) << c.value.get_str();
}

}  // namespace
}  // namespace vantu::support
