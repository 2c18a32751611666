/*
 * Checks the text written for factors, Cartesian pairs and features. The forms nest: an atomic
 * factor is rendered alone or joined into a bigram, a namespace goes before it, and two such texts
 * make a Cartesian pair. Numerical factors have their own notation after the namespace, and their
 * number layout is tested apart.
 */
#include "vantu/features/text_forms.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/factor_fixtures.hpp"

namespace vantu {
namespace {

using namespace vantu::testing;

// An absent value stands for a field that is no number; its length is then what gets written, as
// in "=#7".
PeggedFactor numerical(FactorNamespace ns, std::optional<double> value, std::int64_t length) {
  return PeggedFactor{std::move(ns), NumericalFactor{value, length}};
}

TEST(TextForms, FactorsOfEveryKind) {
  // These shapes end in a plus themselves, so the joined text has three in a row: one from "Aa+"
  // and two from the joiner. Nothing is escaped, as the text "a~~b:c<d>" below shows too.
  const BigramFactor shapes{ShapeFactor{"Aa+"}, ShapeFactor{"a+"}};
  const struct {
    PeggedFactor factor;
    const char* text;
  } cases[] = {
      {pegged(word(expNamespace(), "dog")), "exp:dog"},
      {pegged(word(inColumn(2), "dog")), "in<2>:dog"},
      {pegged(word(inColumn("title"), "dog")), "in<title>:dog"},
      {pegged(word(inColumn(""), "x")), "in<>:x"},
      {PeggedFactor{outNamespace(), SimpleExistentialFactor{SimpleAtomicFactor{ShapeFactor{"Aa+"}}}}, "out:SHAPE:Aa+"},
      {PeggedFactor{outNamespace(), SimpleExistentialFactor{BigramFactor{TextFactor{"new"}, TextFactor{"york"}}}},
       "out:new++york"},
      {PeggedFactor{outNamespace(), SimpleExistentialFactor{shapes}}, "out:SHAPE:Aa+++SHAPE:a+"},
      {pegged(word(expNamespace(), "a~~b:c<d>")), "exp:a~~b:c<d>"},
      {pegged(word(expNamespace(), "Łódź \xF0\x9F\x98\x80")), "exp:Łódź \xF0\x9F\x98\x80"},
      {numerical(expNamespace(), 12.5, 4), "exp:=12.5"},
      {numerical(outNamespace(), std::nullopt, 7), "out:=#7"},
      {numerical(expNamespace(), std::nullopt, 0), "exp:=#0"},
      {numerical(inColumn(3), -1, 2), "in<3>:=-1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderPeggedFactor(c.factor), c.text);
    // Wrapping a factor as a unary line factor must not change its text.
    EXPECT_EQ(renderLineFactor(UnaryFactor{c.factor}), c.text);
  }
  EXPECT_EQ(renderPeggedExistentialFactor(word(inColumn(2), "dog")), "in<2>:dog");
  EXPECT_EQ(renderFeature(UnaryFeature{word(expNamespace(), "dog")}), "exp:dog");
}

// Magnitudes from 0.1 up to but not including 10^7 are written in plain decimals, others with an
// exponent: 9999999 gives "9999999.0" but 10^7 gives "1.0e7", and 0.099 gives "9.9e-2". Zero stays
// plain, and a digit always follows the point.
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
  // The length 99 must not show up in the text, since a value is present.
  for (const auto& c : cases) EXPECT_EQ(renderFieldFactor(NumericalFactor{c.value, 99}), c.text) << c.text;
}

TEST(TextForms, CartesianPairsAndFeatures) {
  const PeggedExistentialFactor the = word(expNamespace(), "the");
  const PeggedExistentialFactor a = word(outNamespace(), "a");
  EXPECT_EQ(renderCartesianPair(the, a), "exp:the~~out:a");
  EXPECT_EQ(renderLineFactor(CartesianFactor{the, a}), "exp:the~~out:a");
  EXPECT_EQ(renderFeature(CartesianFeature{the, a}), "exp:the~~out:a");
  // The last sign is the direction, plus for big and minus for small; a "#" before it marks the
  // length instead of the value.
  EXPECT_EQ(renderFeature(NumericalFeature{inColumn(3), NumericalKind::DirectValue, ValueDirection::Big}), "in<3>:=+");
  EXPECT_EQ(renderFeature(NumericalFeature{outNamespace(), NumericalKind::LengthOf, ValueDirection::Small}), "out:=#-");
  EXPECT_EQ(renderFeature(NumericalFeature{expNamespace(), NumericalKind::DirectValue, ValueDirection::Small}), "exp:=-");
  EXPECT_EQ(renderFactorNamespace(inColumn("title")), "in<title>");
  EXPECT_EQ(renderSimpleFactor(BigramFactor{TextFactor{"a"}, ShapeFactor{"A"}}), "a++SHAPE:A");
  EXPECT_EQ(renderAtomicFactor(ShapeFactor{"9+"}), "SHAPE:9+");
}

}  // namespace
}  // namespace vantu
