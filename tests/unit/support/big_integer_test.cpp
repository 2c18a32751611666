#include "support/big_integer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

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


TEST(BigInteger, ReadsIntegersInTheStandardSyntax) {
  struct Case {
    const char* text;
    std::optional<mpz_class> value;
  };
  const Case cases[] = {
      {"42", mpz_class(42)},
      {" 42 ", mpz_class(42)},
      {"(42)", mpz_class(42)},
      {"(( 42 ) )", mpz_class(42)},
      {"-7", mpz_class(-7)},
      {"- 7", mpz_class(-7)},
      {"(-7)", mpz_class(-7)},
      {"007", mpz_class(7)},
      {"0x2A", mpz_class(42)},
      {"0X2a", mpz_class(42)},
      {"0o17", mpz_class(15)},
      {"0O17", mpz_class(15)},
      {"\u00a07", mpz_class(7)},  // no-break space is white space
      {"123456789012345678901234567890", mpz_class("123456789012345678901234567890")},
      {"4.2", std::nullopt},
      {"1e3", std::nullopt},
      {"+5", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-(7)", std::nullopt},
      {"--7", std::nullopt},
      {"(7", std::nullopt},
      {"7)", std::nullopt},
      {"0x", std::nullopt},
      {"0o8", std::nullopt},
      {"0b1", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readInteger(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace vantu::support
