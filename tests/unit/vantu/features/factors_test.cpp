#include "vantu/features/factors.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantu/features/text_forms.hpp"

namespace vantu {
namespace {

FactorNamespace exp() { return FeatureNamespace{"exp"}; }
FactorNamespace out() { return FeatureNamespace{"out"}; }
FactorNamespace column(std::int64_t n) { return FeatureTabbedNamespace{"in", ColumnByNumber{n}}; }
FactorNamespace column(std::string name) { return FeatureTabbedNamespace{"in", ColumnByName{std::move(name)}}; }

SimpleFactor text(std::string w) { return SimpleAtomicFactor{TextFactor{std::move(w)}}; }
SimpleFactor shape(std::string s) { return SimpleAtomicFactor{ShapeFactor{std::move(s)}}; }
PeggedExistentialFactor word(FactorNamespace ns, std::string w) { return {std::move(ns), text(std::move(w))}; }
FieldFactor numerical(std::optional<double> value, std::int64_t length) { return NumericalFactor{value, length}; }

TEST(Factors, OrdersByCaseThenFields) {
  const std::string eAcute = "\xC3\xA9";
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string grinning = "\xF0\x9F\x98\x80";
  // Each pair: the first orders strictly before the second.
  const std::vector<std::pair<PeggedExistentialFactor, PeggedExistentialFactor>> ascending = {
      {word(out(), "z"), word(column(1), "a")},  // plain namespaces before tabbed ones
      {word(exp(), "z"), word(out(), "a")},
      {word(column(9), "a"), word(column(10), "a")},
      {word(column(99), "a"), word(column("1"), "a")},  // numbered columns before named ones
      {word(column("a"), "a"), word(column("b"), "a")},
      {word(exp(), "Z"), word(exp(), "a")},
      {word(exp(), "ab"), word(exp(), "abc")},
      {word(exp(), ""), word(exp(), "a")},
      {word(exp(), "z"), word(exp(), eAcute)},
      {word(exp(), replacement), word(exp(), grinning)},  // code points, not UTF-16 units
      {word(exp(), "zzz"), {exp(), shape("Aa")}},        // words before shapes
      {word(exp(), "zzz"), {exp(), BigramFactor{TextFactor{"a"}, TextFactor{"a"}}}},
      {{exp(), BigramFactor{TextFactor{"a"}, TextFactor{"b"}}}, {exp(), BigramFactor{TextFactor{"a"}, TextFactor{"c"}}}},
      {{exp(), BigramFactor{TextFactor{"a"}, TextFactor{"z"}}}, {exp(), BigramFactor{ShapeFactor{"a"}, TextFactor{"a"}}}},
  };
  for (const auto& [lesser, greater] : ascending) {
    const std::string pair = renderPeggedExistentialFactor(lesser) + " / " + renderPeggedExistentialFactor(greater);
    EXPECT_EQ(comparePeggedExistentialFactor(lesser, greater), Ordering::Less) << pair;
    EXPECT_EQ(comparePeggedExistentialFactor(greater, lesser), Ordering::Greater) << pair;
    EXPECT_EQ(comparePeggedExistentialFactor(lesser, lesser), Ordering::Equal) << pair;
    EXPECT_FALSE(lesser == greater) << pair;
    EXPECT_TRUE(PeggedExistentialFactorLess{}(lesser, greater)) << pair;
  }
  EXPECT_EQ(word(column(2), "a"), word(column(2), "a"));
}

TEST(Factors, NumericalFactorsOrderByValueThenLengthAndNaNEqualsNothing) {
  const double nan = std::nan("");
  EXPECT_EQ(compareFieldFactor(SimpleExistentialFactor{shape("A")}, numerical(std::nullopt, 0)), Ordering::Less);
  EXPECT_EQ(compareFieldFactor(numerical(std::nullopt, 9), numerical(-1e300, 0)), Ordering::Less);
  EXPECT_EQ(compareFieldFactor(numerical(1.0, 9), numerical(2.0, 1)), Ordering::Less);
  EXPECT_EQ(compareFieldFactor(numerical(1.0, 1), numerical(1.0, 2)), Ordering::Less);
  EXPECT_EQ(compareFieldFactor(numerical(0.0, 3), numerical(-0.0, 3)), Ordering::Equal);
  EXPECT_EQ(compareFieldFactor(numerical(nan, 1), numerical(5.0, 1)), Ordering::Greater);
  EXPECT_EQ(compareFieldFactor(numerical(5.0, 1), numerical(nan, 1)), Ordering::Greater);
  EXPECT_EQ(compareFieldFactor(numerical(nan, 1), numerical(nan, 1)), Ordering::Greater);
  EXPECT_FALSE(fieldFactorLess(numerical(nan, 1), numerical(5.0, 1)));
  EXPECT_TRUE(fieldFactorLess(numerical(std::nullopt, 1), numerical(nan, 1)));
  EXPECT_FALSE(numerical(nan, 1) == numerical(nan, 1));
  EXPECT_TRUE(numerical(0.0, 1) == numerical(-0.0, 1));
  const PeggedFactor a{exp(), numerical(2.0, 1)};
  EXPECT_EQ(comparePeggedFactor(a, PeggedFactor{out(), numerical(1.0, 1)}), Ordering::Less);
}

std::vector<std::string> pairTexts(const std::vector<PeggedExistentialFactor>& factors) {
  std::vector<std::string> texts;
  for (const LineFactor& pair : cartesianFactorPairs(factors)) texts.push_back(renderLineFactor(pair));
  return texts;
}

TEST(Factors, CartesianPairsHoldEveryUnorderedPairOfDistinctFactorsOnce) {
  const PeggedExistentialFactor a = word(exp(), "a");
  const PeggedExistentialFactor b = word(exp(), "b");
  const PeggedExistentialFactor c = word(exp(), "c");
  const PeggedExistentialFactor x = word(column(1), "x");
  using Texts = std::vector<std::string>;
  EXPECT_EQ(pairTexts({}), Texts{});
  EXPECT_EQ(pairTexts({a}), Texts{});
  EXPECT_EQ(pairTexts({a, a}), Texts{});
  EXPECT_EQ(pairTexts({b, a}), Texts{"exp:a~~exp:b"});
  EXPECT_EQ(pairTexts({a, b, a}), Texts{"exp:a~~exp:b"});
  EXPECT_EQ(pairTexts({c, a, b}), (Texts{"exp:a~~exp:c", "exp:a~~exp:b", "exp:b~~exp:c"}));
  EXPECT_EQ(pairTexts({x, c, a, c}), (Texts{"exp:c~~in<1>:x", "exp:a~~in<1>:x", "exp:a~~exp:c"}));
}

TEST(Factors, ExistentialPartsAndFeaturoids) {
  const PeggedFactor dog{out(), SimpleExistentialFactor{text("dog")}};
  const PeggedFactor number{column(2), numerical(3.0, 1)};
  EXPECT_EQ(toPeggedExistentialFactor(dog), word(out(), "dog"));
  EXPECT_FALSE(toPeggedExistentialFactor(number));

  EXPECT_EQ(featuroidOf(UnaryFactor{dog}), Featuroid{UnaryFeaturoid{word(out(), "dog")}});
  EXPECT_EQ(featuroidOf(UnaryFactor{number}), Featuroid{NumericalFeaturoid{column(2)}});
  const Featuroid pair = CartesianFeaturoid{word(exp(), "a"), word(out(), "b")};
  EXPECT_EQ(featuroidOf(CartesianFactor{word(exp(), "a"), word(out(), "b")}), pair);

  // Unary, then Cartesian, then numerical featuroids.
  const Featuroid unary = UnaryFeaturoid{word(column("z"), "z")};
  const Featuroid cartesian = CartesianFeaturoid{word(exp(), "a"), word(exp(), "b")};
  const Featuroid numericalOne = NumericalFeaturoid{exp()};
  EXPECT_EQ(compareFeaturoid(unary, cartesian), Ordering::Less);
  EXPECT_EQ(compareFeaturoid(cartesian, numericalOne), Ordering::Less);
  EXPECT_EQ(compareFeaturoid(CartesianFeaturoid{word(exp(), "a"), word(exp(), "c")}, cartesian), Ordering::Greater);
  EXPECT_EQ(compareFeaturoid(NumericalFeaturoid{out()}, NumericalFeaturoid{column(1)}), Ordering::Less);
}

}  // namespace
}  // namespace vantu
