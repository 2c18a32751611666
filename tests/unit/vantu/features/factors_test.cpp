/*
 * Checks the ordering of factors and the functions that build on it. The comparisons look at the
 * namespace first and the factor inside it second, and the same order decides which half of a
 * Cartesian pair is written first. The later tests cover pairing, the conversion to existential
 * factors, and featuroids, which stand for a factor without its numeric value. NaN is the special
 * case: it breaks the usual symmetry of the comparison.
 */
#include "vantu/features/factors.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

// An absent value means the field is not a number, and then the length is what the factor has to
// show.
FieldFactor numerical(std::optional<double> value, std::int64_t length) { return NumericalFactor{value, length}; }

TEST(Factors, OrdersByCaseThenFields) {
  const std::string eAcute = "\xC3\xA9";
  const std::string replacement = "\xEF\xBF\xBD";
  // Its UTF-16 form starts with a surrogate, which is below 0xFFFD, so comparing UTF-16 units
  // would put it before the replacement character; by code point it comes after.
  const std::string grinning = "\xF0\x9F\x98\x80";
  // Each pair: the first orders strictly before the second.
  const std::vector<std::pair<PeggedExistentialFactor, PeggedExistentialFactor>> ascending = {
      {word(outNamespace(), "z"), word(inColumn(1), "a")},  // plain namespaces before tabbed ones
      {word(expNamespace(), "z"), word(outNamespace(), "a")},
      {word(inColumn(9), "a"), word(inColumn(10), "a")},
      {word(inColumn(99), "a"), word(inColumn("1"), "a")},  // numbered columns before named ones
      {word(inColumn("a"), "a"), word(inColumn("b"), "a")},
      {word(expNamespace(), "Z"), word(expNamespace(), "a")},
      {word(expNamespace(), "ab"), word(expNamespace(), "abc")},
      {word(expNamespace(), ""), word(expNamespace(), "a")},
      {word(expNamespace(), "z"), word(expNamespace(), eAcute)},
      {word(expNamespace(), replacement), word(expNamespace(), grinning)},  // code points, not UTF-16 units
      {word(expNamespace(), "zzz"), {expNamespace(), shapeAtom("Aa")}},        // words before shapes
      {word(expNamespace(), "zzz"), {expNamespace(), BigramFactor{TextFactor{"a"}, TextFactor{"a"}}}},
      {{expNamespace(), BigramFactor{TextFactor{"a"}, TextFactor{"b"}}}, {expNamespace(), BigramFactor{TextFactor{"a"}, TextFactor{"c"}}}},
      {{expNamespace(), BigramFactor{TextFactor{"a"}, TextFactor{"z"}}}, {expNamespace(), BigramFactor{ShapeFactor{"a"}, TextFactor{"a"}}}},
  };
  // Checks both directions as well as self-comparison, because sets and maps keyed by factors need
  // the comparison, `==` and the Less functor to agree.
  for (const auto& [lesser, greater] : ascending) {
    const std::string pair = renderPeggedExistentialFactor(lesser) + " / " + renderPeggedExistentialFactor(greater);
    EXPECT_EQ(comparePeggedExistentialFactor(lesser, greater), Ordering::Less) << pair;
    EXPECT_EQ(comparePeggedExistentialFactor(greater, lesser), Ordering::Greater) << pair;
    EXPECT_EQ(comparePeggedExistentialFactor(lesser, lesser), Ordering::Equal) << pair;
    EXPECT_FALSE(lesser == greater) << pair;
    EXPECT_TRUE(PeggedExistentialFactorLess{}(lesser, greater)) << pair;
  }
  EXPECT_EQ(word(inColumn(2), "a"), word(inColumn(2), "a"));
}

TEST(Factors, NumericalFactorsOrderByValueThenLengthAndNaNEqualsNothing) {
  const double nan = std::nan("");
  EXPECT_EQ(compareFieldFactor(SimpleExistentialFactor{shapeAtom("A")}, numerical(std::nullopt, 0)), Ordering::Less);
  // An absent value sorts before a present one whatever the lengths; the length decides just
  // between equal values, as in the 1.0 case below.
  EXPECT_EQ(compareFieldFactor(numerical(std::nullopt, 9), numerical(-1e300, 0)), Ordering::Less);
  EXPECT_EQ(compareFieldFactor(numerical(1.0, 9), numerical(2.0, 1)), Ordering::Less);
  EXPECT_EQ(compareFieldFactor(numerical(1.0, 1), numerical(1.0, 2)), Ordering::Less);
  // Signed zeros compare as equal here and under `==` below, so they cannot give two separate
  // factors of the same length.
  EXPECT_EQ(compareFieldFactor(numerical(0.0, 3), numerical(-0.0, 3)), Ordering::Equal);
  // With NaN on either side, or on both, the three-way result is Greater. Swapping the arguments
  // does not reverse it, so NaN factors have no consistent place in a sorted order.
  EXPECT_EQ(compareFieldFactor(numerical(nan, 1), numerical(5.0, 1)), Ordering::Greater);
  EXPECT_EQ(compareFieldFactor(numerical(5.0, 1), numerical(nan, 1)), Ordering::Greater);
  EXPECT_EQ(compareFieldFactor(numerical(nan, 1), numerical(nan, 1)), Ordering::Greater);
  EXPECT_FALSE(fieldFactorLess(numerical(nan, 1), numerical(5.0, 1)));
  // One value is absent and the other present, which settles the order before NaN is compared with
  // a number.
  EXPECT_TRUE(fieldFactorLess(numerical(std::nullopt, 1), numerical(nan, 1)));
  EXPECT_FALSE(numerical(nan, 1) == numerical(nan, 1));
  EXPECT_TRUE(numerical(0.0, 1) == numerical(-0.0, 1));
  const PeggedFactor a{expNamespace(), numerical(2.0, 1)};
  // The namespace outranks the value: 2.0 in `exp` comes before 1.0 in `out`.
  EXPECT_EQ(comparePeggedFactor(a, PeggedFactor{outNamespace(), numerical(1.0, 1)}), Ordering::Less);
}

std::vector<std::string> pairTexts(const std::vector<PeggedExistentialFactor>& factors) {
  std::vector<std::string> texts;
  for (const LineFactor& pair : cartesianFactorPairs(factors)) texts.push_back(renderLineFactor(pair));
  return texts;
}

TEST(Factors, CartesianPairsHoldEveryUnorderedPairOfDistinctFactorsOnce) {
  const PeggedExistentialFactor a = word(expNamespace(), "a");
  const PeggedExistentialFactor b = word(expNamespace(), "b");
  const PeggedExistentialFactor c = word(expNamespace(), "c");
  const PeggedExistentialFactor x = word(inColumn(1), "x");
  using Texts = std::vector<std::string>;
  EXPECT_EQ(pairTexts({}), Texts{});
  EXPECT_EQ(pairTexts({a}), Texts{});
  // Repeats of one factor do not pair with each other.
  EXPECT_EQ(pairTexts({a, a}), Texts{});
  EXPECT_EQ(pairTexts({b, a}), Texts{"exp:a~~exp:b"});
  EXPECT_EQ(pairTexts({a, b, a}), Texts{"exp:a~~exp:b"});
  // Pairs are grouped by their lesser factor in list order, and within a group the greater factors
  // keep list order too: `c` is lesser than nothing here, `a` pairs with c and then b, and `b`
  // pairs with c.
  EXPECT_EQ(pairTexts({c, a, b}), (Texts{"exp:a~~exp:c", "exp:a~~exp:b", "exp:b~~exp:c"}));
  // The second `c` would repeat the pair with `x`, which appears once.
  EXPECT_EQ(pairTexts({x, c, a, c}), (Texts{"exp:c~~in<1>:x", "exp:a~~in<1>:x", "exp:a~~exp:c"}));
}

TEST(Factors, ExistentialPartsAndFeaturoids) {
  const PeggedFactor dog{outNamespace(), SimpleExistentialFactor{textAtom("dog")}};
  const PeggedFactor number{inColumn(2), numerical(3.0, 1)};
  EXPECT_EQ(toPeggedExistentialFactor(dog), word(outNamespace(), "dog"));
  // A numerical factor has no existential form, so the result is empty.
  EXPECT_FALSE(toPeggedExistentialFactor(number));

  EXPECT_EQ(featuroidOf(UnaryFactor{dog}), Featuroid{UnaryFeaturoid{word(outNamespace(), "dog")}});
  // The value 3.0 and the length 1 are dropped; what remains is the namespace, so all numbers of
  // one column share a featuroid.
  EXPECT_EQ(featuroidOf(UnaryFactor{number}), Featuroid{NumericalFeaturoid{inColumn(2)}});
  const Featuroid pair = CartesianFeaturoid{word(expNamespace(), "a"), word(outNamespace(), "b")};
  EXPECT_EQ(featuroidOf(CartesianFactor{word(expNamespace(), "a"), word(outNamespace(), "b")}), pair);

  // Unary, then Cartesian, then numerical featuroids.
  const Featuroid unary = UnaryFeaturoid{word(inColumn("z"), "z")};
  const Featuroid cartesian = CartesianFeaturoid{word(expNamespace(), "a"), word(expNamespace(), "b")};
  const Featuroid numericalOne = NumericalFeaturoid{expNamespace()};
  EXPECT_EQ(compareFeaturoid(unary, cartesian), Ordering::Less);
  EXPECT_EQ(compareFeaturoid(cartesian, numericalOne), Ordering::Less);
  EXPECT_EQ(compareFeaturoid(CartesianFeaturoid{word(expNamespace(), "a"), word(expNamespace(), "c")}, cartesian), Ordering::Greater);
  EXPECT_EQ(compareFeaturoid(NumericalFeaturoid{outNamespace()}, NumericalFeaturoid{inColumn(1)}), Ordering::Less);
}

}  // namespace
}  // namespace vantu
