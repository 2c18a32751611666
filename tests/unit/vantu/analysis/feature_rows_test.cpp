/*
 * Checks how ranked features are written as text: a feature with its count, mean and p-value
 * becomes one tab-separated line. The first test formats single rows with appendFeatureRow and
 * covers the number formats; the second sends whole rankings through printFeatureRows as a stream
 * and compares the complete output.
 */
#include "vantu/analysis/feature_rows.hpp"

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"
#include "fixtures/record_streams.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

FeatureWithPValue row(std::string w, const char* count, double mean, double p) {
  // The aggregate takes the p-value before the mean, the reverse of this helper's parameters. The
  // count comes as text so that a case can exceed 64 bits.
  return FeatureWithPValue{UnaryFeature{word(expNamespace(), std::move(w))}, p, mean, mpz_class(count)};
}

TEST(FeatureRows, FeatureCountMeanAndPValueSeparatedByTabs) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    FeatureWithPValue feature;
    std::string text;
  };
  // Means have 8 decimals and p-values 20, never an exponent. Halves are not simply rounded up:
  // 1.25e-7 ends in 12 and 4.5e-20 in 04, while 9.5e-20 carries into 10. The sign of -0.0 is kept.
  const Case cases[] = {
      {row("foo", "3", 0.5, 0.25), "exp:foo\t3\t0.50000000\t0.25000000000000000000"},
      {row("a", "1", 1.25e-7, 1.0), "exp:a\t1\t0.00000012\t1.00000000000000000000"},
      {row("a", "1", 1e20, 1e-25), "exp:a\t1\t100000000000000000000.00000000\t0.00000000000000000000"},
      {row("a", "1", -0.5, 4.5e-20), "exp:a\t1\t-0.50000000\t0.00000000000000000004"},
      {row("a", "1", -0.0, 9.5e-20), "exp:a\t1\t-0.00000000\t0.00000000000000000010"},
      {row("a", "1", nan, 0.1), "exp:a\t1\tNaN\t0.10000000000000000000"},
      {row("\xc5\x82", "123456789012345678901234567890", 2.0, 0.5),
       "exp:\xc5\x82\t123456789012345678901234567890\t2.00000000\t0.50000000000000000000"},
  };
  for (const Case& c : cases) {
    std::string text;
    appendFeatureRow(text, c.feature);
    EXPECT_EQ(text, c.text);
  }
}

TEST(FeatureRows, EveryRowEndsInALineFeedAndAnEmptyRankingWritesNothing) {
  const auto print = [](std::vector<FeatureWithPValue> rows) {
    const auto stream = streamOf(std::move(rows));
    std::ostringstream out;
    printFeatureRows(*stream, out, 4);
    return out.str();
  };
  EXPECT_EQ(print({}), "");
  EXPECT_EQ(print({row("b", "2", 1.0, 0.5), row("a", "1", 0.0, 0.75)}),
            "exp:b\t2\t1.00000000\t0.50000000000000000000\nexp:a\t1\t0.00000000\t0.75000000000000000000\n");

  // more rows than one batch keep their order
  std::vector<FeatureWithPValue> many;
  std::string expected;
  // Each name holds its index, so a lost, repeated or swapped row changes the text.
  for (int i = 0; i < 40000; ++i) {
    many.push_back(row("w" + std::to_string(i), "1", 0.0, 1.0));
    expected += "exp:w" + std::to_string(i) + "\t1\t0.00000000\t1.00000000000000000000\n";
  }
  EXPECT_EQ(print(std::move(many)), expected);
}

}  // namespace
}  // namespace vantu
