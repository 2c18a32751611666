#include "vantu/features/text_forms.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vantu {
namespace {

FactorNamespace exp() { return FeatureNamespace{"exp"}; }
FactorNamespace out() { return FeatureNamespace{"out"}; }
FactorNamespace column(std::int64_t n) { return FeatureTabbedNamespace{"in", ColumnByNumber{n}}; }
FactorNamespace column(std::string name) { return FeatureTabbedNamespace{"in", ColumnByName{std::move(name)}}; }

PeggedExistentialFactor word(FactorNamespace ns, std::string w) {
  return PeggedExistentialFactor{std::move(ns), SimpleAtomicFactor{TextFactor{std::move(w)}}};
}
PeggedFactor pegged(const PeggedExistentialFactor& factor) {
  return PeggedFactor{factor.ns, SimpleExistentialFactor{factor.factor}};
}
PeggedFactor numerical(FactorNamespace ns, std::optional<double> value, std::int64_t length) {
  return PeggedFactor{std::move(ns), NumericalFactor{value, length}};
}

TEST(TextForms, FactorsOfEveryKind) {
  const BigramFactor shapes{ShapeFactor{"Aa+"}, ShapeFactor{"a+"}};
  const struct {
    PeggedFactor factor;
    const char* text;
  } cases[] = {
      {pegged(word(exp(), "dog")), "exp:dog"},
      {pegged(word(column(2), "dog")), "in<2>:dog"},
      {pegged(word(column("title"), "dog")), "in<title>:dog"},
      {pegged(word(column(""), "x")), "in<>:x"},
      {PeggedFactor{out(), SimpleExistentialFactor{SimpleAtomicFactor{ShapeFactor{"Aa+"}}}}, "out:SHAPE:Aa+"},
      {PeggedFactor{out(), SimpleExistentialFactor{BigramFactor{TextFactor{"new"}, TextFactor{"york"}}}},
       "out:new++york"},
      {PeggedFactor{out(), SimpleExistentialFactor{shapes}}, "out:SHAPE:Aa+++SHAPE:a+"},
      {pegged(word(exp(), "a~~b:c<d>")), "exp:a~~b:c<d>"},
      {pegged(word(exp(), "Łódź \xF0\x9F\x98\x80")), "exp:Łódź \xF0\x9F\x98\x80"},
      {numerical(exp(), 12.5, 4), "exp:=12.5"},
      {numerical(out(), std::nullopt, 7), "out:=#7"},
      {numerical(exp(), std::nullopt, 0), "exp:=#0"},
      {numerical(column(3), -1, 2), "in<3>:=-1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderPeggedFactor(c.factor), c.text);
    EXPECT_EQ(renderLineFactor(UnaryFactor{c.factor}), c.text);
  }
  EXPECT_EQ(renderPeggedExistentialFactor(word(column(2), "dog")), "in<2>:dog");
  EXPECT_EQ(renderFeature(UnaryFeature{word(exp(), "dog")}), "exp:dog");
}

TEST(TextForms, NumbersInTheirShortestFormWithTheStandardLayout) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {3.0, "=3.0"},          {100.0, "=100.0"},      {0.1, "=0.1"},       {0.05, "=5.0e-2"},
      {0.099, "=9.9e-2"},     {1.0e7, "=1.0e7"},      {12345678, "=1.2345678e7"}, {9999999.0, "=9999999.0"},
      {1.5e300, "=1.5e300"},  {5.0e-324, "=5.0e-324"}, {0.0, "=0.0"},      {-0.0, "=-0.0"},
      {-2.5, "=-2.5"},        {1.0e23, "=9.999999999999999e22"},           {std::nan(""), "=NaN"},
      {inf, "=Infinity"},     {-inf, "=-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(renderFieldFactor(NumericalFactor{c.value, 99}), c.text) << c.text;
}

TEST(TextForms, CartesianPairsAndFeatures) {
  const PeggedExistentialFactor the = word(exp(), "the");
  const PeggedExistentialFactor a = word(out(), "a");
  EXPECT_EQ(renderCartesianPair(the, a), "exp:the~~out:a");
  EXPECT_EQ(renderLineFactor(CartesianFactor{the, a}), "exp:the~~out:a");
  EXPECT_EQ(renderFeature(CartesianFeature{the, a}), "exp:the~~out:a");
  EXPECT_EQ(renderFeature(NumericalFeature{column(3), NumericalKind::DirectValue, ValueDirection::Big}), "in<3>:=+");
  EXPECT_EQ(renderFeature(NumericalFeature{out(), NumericalKind::LengthOf, ValueDirection::Small}), "out:=#-");
  EXPECT_EQ(renderFeature(NumericalFeature{exp(), NumericalKind::DirectValue, ValueDirection::Small}), "exp:=-");
  EXPECT_EQ(renderFactorNamespace(column("title")), "in<title>");
  EXPECT_EQ(renderSimpleFactor(BigramFactor{TextFactor{"a"}, ShapeFactor{"A"}}), "a++SHAPE:A");
  EXPECT_EQ(renderAtomicFactor(ShapeFactor{"9+"}), "SHAPE:9+");
}

}  // namespace
}  // namespace vantu
