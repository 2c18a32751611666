/*
 * Writes factors and features as text by appending pieces to a string the caller supplies. The
 * functions nest as the types do: a line factor or feature is written through its pegged factors,
 * and these through a namespace text, a colon and the factor itself, down to single words and
 * shapes. Each render function returns what its append partner writes, in a new string. The marks
 * and separators are part of the text that gets compared, so changing one changes what a filter
 * matches.
 */
#include "vantu/features/text_forms.hpp"

#include <string_view>

#include "support/number_text.hpp"
#include "support/overloaded.hpp"
#include "support/fatal.hpp"

namespace vantu {

namespace {

// Numerical factors and numerical features share these marks, so the factor "=#7" and the feature
// "=#-" begin alike.
constexpr std::string_view kValueMark = "=";
constexpr std::string_view kLengthMark = "=#";

void appendNumber(std::string& out, std::int64_t number) { out += std::to_string(number); }

std::string_view directionText(ValueDirection direction) {
  switch (direction) {
    case ValueDirection::Big:
      return "+";
    case ValueDirection::Small:
      return "-";
  }
  // Reached only when the value is none of the enumerators. The switch has no default, so a
  // compiler that checks enum switches can point out a newly added enumerator.
  support::fatal("directionText: unknown direction");
}

std::string_view kindText(NumericalKind kind) {
  switch (kind) {
    case NumericalKind::DirectValue:
      return kValueMark;
    case NumericalKind::LengthOf:
      return kLengthMark;
  }
  support::fatal("kindText: unknown kind");
}

// Runs an append function on a new string. It fits functions that take (out, value);
// appendCartesianPairText takes two values, which is why renderCartesianPair is written out by
// hand.
template <typename Value, typename Append>
std::string rendered(const Value& value, Append append) {
  std::string text;
  append(text, value);
  return text;
}

}  // namespace

void appendFactorNamespaceText(std::string& out, const FactorNamespace& ns) {
  std::visit(support::Overloaded{
                 [&](const FeatureNamespace& plain) { out += plain.name; },
                 [&](const FeatureTabbedNamespace& tabbed) {
                   out += tabbed.name;
                   out += '<';
                   // A column known by number is written in decimal, one known by name as it
                   // stands. lineFeatures builds the same "in<...>:" prefix by hand, so the two
                   // must stay alike if a printed feature is to work as a filter.
                   std::visit(support::Overloaded{
                                  [&](const ColumnByNumber& column) { appendNumber(out, column.number); },
                                  [&](const ColumnByName& column) { out += column.name; },
                              },
                              tabbed.column);
                   out += '>';
                 },
             },
             ns);
}

void appendAtomicFactorText(std::string& out, const AtomicFactor& factor) {
  std::visit(support::Overloaded{
                 [&](const TextFactor& text) { out += text.word; },
                 [&](const ShapeFactor& shape) {
                   // The prefix tells the shape Aa+ apart from a word that is spelled "Aa+".
                   out += shapePrefixText;
                   out += shape.shape;
                 },
             },
             factor);
}

void appendSimpleFactorText(std::string& out, const SimpleFactor& factor) {
  // Each half of a bigram carries its own prefix: the word new followed by the shape a+ gives
  // new++SHAPE:a+.
  std::visit(support::Overloaded{
                 [&](const SimpleAtomicFactor& atomic) { appendAtomicFactorText(out, atomic.atom); },
                 [&](const BigramFactor& bigram) {
                   appendAtomicFactorText(out, bigram.first);
                   out += bigramSeparatorText;
                   appendAtomicFactorText(out, bigram.second);
                 },
             },
             factor);
}

void appendFieldFactorText(std::string& out, const FieldFactor& factor) {
  std::visit(support::Overloaded{
                 [&](const SimpleExistentialFactor& existential) { appendSimpleFactorText(out, existential.factor); },
                 [&](const NumericalFactor& numerical) {
                   // This tests for presence, not for zero: a field whose value is 0 still gets
                   // the "=" form, and the length is written when there is no value.
                   if (numerical.value) {
                     out += kValueMark;
                     out += support::showDouble(*numerical.value, support::RoundingInterval::Open);
                   } else {
                     out += kLengthMark;
                     appendNumber(out, numerical.length);
                   }
                 },
             },
             factor);
}

void appendPeggedFactorText(std::string& out, const PeggedFactor& factor) {
  appendFactorNamespaceText(out, factor.ns);
  out += ':';
  appendFieldFactorText(out, factor.factor);
}

// Has the layout of appendPeggedFactorText, but the factor here is a simple one, so the "=" and
// "=#" forms cannot come out of it.
void appendPeggedExistentialFactorText(std::string& out, const PeggedExistentialFactor& factor) {
  appendFactorNamespaceText(out, factor.ns);
  out += ':';
  appendSimpleFactorText(out, factor.factor);
}

void appendCartesianPairText(std::string& out, const PeggedExistentialFactor& first,
                             const PeggedExistentialFactor& second) {
  appendPeggedExistentialFactorText(out, first);
  out += cartesianSeparatorText;
  appendPeggedExistentialFactorText(out, second);
}

void appendLineFactorText(std::string& out, const LineFactor& factor) {
  // The halves of a Cartesian pair are existential factors, whereas a unary factor may also be
  // numerical and so needs the wider appendPeggedFactorText.
  std::visit(support::Overloaded{
                 [&](const UnaryFactor& unary) { appendPeggedFactorText(out, unary.factor); },
                 [&](const CartesianFactor& pair) { appendCartesianPairText(out, pair.first, pair.second); },
             },
             factor);
}

// A numerical feature ends in a direction instead of a number: LengthOf with Small for column 3 of
// "in" gives in<3>:=#-, where the factor of a line would show the length itself.
void appendFeatureText(std::string& out, const Feature& feature) {
  std::visit(support::Overloaded{
                 [&](const UnaryFeature& unary) { appendPeggedExistentialFactorText(out, unary.factor); },
                 [&](const CartesianFeature& pair) { appendCartesianPairText(out, pair.first, pair.second); },
                 [&](const NumericalFeature& numerical) {
                   appendFactorNamespaceText(out, numerical.ns);
                   out += ':';
                   out += kindText(numerical.kind);
                   out += directionText(numerical.direction);
                 },
             },
             feature);
}

std::string renderFactorNamespace(const FactorNamespace& ns) { return rendered(ns, appendFactorNamespaceText); }
std::string renderAtomicFactor(const AtomicFactor& factor) { return rendered(factor, appendAtomicFactorText); }
std::string renderSimpleFactor(const SimpleFactor& factor) { return rendered(factor, appendSimpleFactorText); }
std::string renderFieldFactor(const FieldFactor& factor) { return rendered(factor, appendFieldFactorText); }
std::string renderPeggedFactor(const PeggedFactor& factor) { return rendered(factor, appendPeggedFactorText); }
std::string renderPeggedExistentialFactor(const PeggedExistentialFactor& factor) {
  return rendered(factor, appendPeggedExistentialFactorText);
}
std::string renderCartesianPair(const PeggedExistentialFactor& first, const PeggedExistentialFactor& second) {
  std::string text;
  appendCartesianPairText(text, first, second);
  return text;
}
std::string renderLineFactor(const LineFactor& factor) { return rendered(factor, appendLineFactorText); }
std::string renderFeature(const Feature& feature) { return rendered(feature, appendFeatureText); }

}  // namespace vantu
