#pragma once

// The vocabulary of black-box debugging: the factors into which an item is cut, the
// namespaces that say which field a factor came from, the records that carry an item's
// factors through a pipeline, the featuroids under which the worst-features ranking
// gathers items, and the features it reports.
//
// Every variant orders its cases in the order listed (the first case is the least), and
// two values of one case by their fields in declaration order, the first unequal field
// deciding. Texts compare by Unicode code point (their UTF-8 bytes, which the extraction
// keeps valid, compare the same way), a proper prefix first, with no case folding.
// Equality (operator==) is the same constructor with equal fields: a NaN value is equal
// to nothing, and 0.0 equals -0.0.
//
// Only PeggedExistentialFactor and Featuroid serve as keys of ordered maps and sets; they
// hold no double, so their orders are total. A NumericalFactor compares as the order
// below says (a NaN value greater in both directions), which is no order: nothing keys
// a container with it or sorts by it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gmpxx.h>

#include "data/statistics/rank_pairs.hpp"
#include "data/statistics/score_order.hpp"

namespace vantu {

// ---- namespaces ----

// A column of a TAB-separated input: by number (from 1), or by its name in the input
// header.
struct ColumnByNumber {
  std::int64_t number = 0;
  friend bool operator==(const ColumnByNumber&, const ColumnByNumber&) = default;
};
struct ColumnByName {
  std::string name;
  friend bool operator==(const ColumnByName&, const ColumnByName&) = default;
};
using ColumnRef = std::variant<ColumnByNumber, ColumnByName>;

// The field of the item: "exp" and "out" plain, "in" with its column.
struct FeatureNamespace {
  std::string name;
  friend bool operator==(const FeatureNamespace&, const FeatureNamespace&) = default;
};
struct FeatureTabbedNamespace {
  std::string name;
  ColumnRef column;
  friend bool operator==(const FeatureTabbedNamespace&, const FeatureTabbedNamespace&) = default;
};
using FactorNamespace = std::variant<FeatureNamespace, FeatureTabbedNamespace>;

// The names of the namespaces of the input, expected and output fields.
inline constexpr std::string_view inNamespaceText = "in";
inline constexpr std::string_view expNamespaceText = "exp";
inline constexpr std::string_view outNamespaceText = "out";

// ---- factors ----

// A word, or the shape of a word.
struct TextFactor {
  std::string word;
  friend bool operator==(const TextFactor&, const TextFactor&) = default;
};
struct ShapeFactor {
  std::string shape;
  friend bool operator==(const ShapeFactor&, const ShapeFactor&) = default;
};
using AtomicFactor = std::variant<TextFactor, ShapeFactor>;

// One atom, or two neighbouring atoms of one kind (the first one first).
struct SimpleAtomicFactor {
  AtomicFactor atom;
  friend bool operator==(const SimpleAtomicFactor&, const SimpleAtomicFactor&) = default;
};
struct BigramFactor {
  AtomicFactor first;
  AtomicFactor second;
  friend bool operator==(const BigramFactor&, const BigramFactor&) = default;
};
using SimpleFactor = std::variant<SimpleAtomicFactor, BigramFactor>;

// What is observed in one field: a simple factor that occurs in it, or the whole field
// as a number (absent when it reads as none) with its length in code points.
struct SimpleExistentialFactor {
  SimpleFactor factor;
  friend bool operator==(const SimpleExistentialFactor&, const SimpleExistentialFactor&) = default;
};
struct NumericalFactor {
  std::optional<double> value;
  std::int64_t length = 0;
  friend bool operator==(const NumericalFactor&, const NumericalFactor&) = default;
};
using FieldFactor = std::variant<SimpleExistentialFactor, NumericalFactor>;

// A field factor pegged to the field it came from.
struct PeggedFactor {
  FactorNamespace ns;
  FieldFactor factor;
  friend bool operator==(const PeggedFactor&, const PeggedFactor&) = default;
};

// The existential part of a pegged factor: the key of the factor sets and count maps,
// and the element of Cartesian factors, featuroids and features.
struct PeggedExistentialFactor {
  FactorNamespace ns;
  SimpleFactor factor;
  friend bool operator==(const PeggedExistentialFactor&, const PeggedExistentialFactor&) = default;
};

// A factor of a line as the pipelines see it: one pegged factor, or two existential
// factors of one item, the first ordering strictly before the second.
struct UnaryFactor {
  PeggedFactor factor;
  friend bool operator==(const UnaryFactor&, const UnaryFactor&) = default;
};
struct CartesianFactor {
  PeggedExistentialFactor first;
  PeggedExistentialFactor second;
  friend bool operator==(const CartesianFactor&, const CartesianFactor&) = default;
};
using LineFactor = std::variant<UnaryFactor, CartesianFactor>;

// One item with its factors: its rank among the items of the run (tie-averaged; 0.0
// where no ranking is done), its score (the change of score in a diff), its factors in
// extraction order.
struct LineWithPeggedFactors {
  double rank = 0.0;
  double score = 0.0;
  std::vector<PeggedFactor> factors;
};
// The same item with its line factors: the unary factor of every pegged factor in order,
// then the Cartesian pairs that the pipeline forms.
struct LineWithFactors {
  double rank = 0.0;
  double score = 0.0;
  std::vector<LineFactor> factors;
};

// ---- featuroids and features ----

// A feature before the direction of a numerical one is known: the key under which the
// worst-features ranking gathers the items that show it.
struct UnaryFeaturoid {
  PeggedExistentialFactor factor;
  friend bool operator==(const UnaryFeaturoid&, const UnaryFeaturoid&) = default;
};
struct CartesianFeaturoid {
  PeggedExistentialFactor first;
  PeggedExistentialFactor second;
  friend bool operator==(const CartesianFeaturoid&, const CartesianFeaturoid&) = default;
};
struct NumericalFeaturoid {
  FactorNamespace ns;
  friend bool operator==(const NumericalFeaturoid&, const NumericalFeaturoid&) = default;
};
using Featuroid = std::variant<UnaryFeaturoid, CartesianFeaturoid, NumericalFeaturoid>;

// What a numerical feature measures: the number read from the field, or its length.
enum class NumericalKind { DirectValue, LengthOf };

// One row of the worst-features ranking. The direction (ValueDirection: Big before
// Small) is the end of the value range that goes with the first-ranked items.
struct UnaryFeature {
  PeggedExistentialFactor factor;
  friend bool operator==(const UnaryFeature&, const UnaryFeature&) = default;
};
struct CartesianFeature {
  PeggedExistentialFactor first;
  PeggedExistentialFactor second;
  friend bool operator==(const CartesianFeature&, const CartesianFeature&) = default;
};
struct NumericalFeature {
  FactorNamespace ns;
  NumericalKind kind = NumericalKind::DirectValue;
  ValueDirection direction = ValueDirection::Big;
  friend bool operator==(const NumericalFeature&, const NumericalFeature&) = default;
};
using Feature = std::variant<UnaryFeature, CartesianFeature, NumericalFeature>;

// A ranked feature with the figures of its report row: for a word-like feature the
// number of occurrences merged into its featuroid and their mean score, for a numerical
// one the size and mean score of the quarter of its items that its direction names.
struct FeatureWithPValue {
  Feature feature;
  double pValue = 0.0;
  double meanScore = 0.0;
  mpz_class count;
};

// ---- orders ----

Ordering compareText(const std::string& a, const std::string& b);
Ordering compareColumnRef(const ColumnRef& a, const ColumnRef& b);
Ordering compareFactorNamespace(const FactorNamespace& a, const FactorNamespace& b);
Ordering compareAtomicFactor(const AtomicFactor& a, const AtomicFactor& b);
Ordering compareSimpleFactor(const SimpleFactor& a, const SimpleFactor& b);
// Numerical factors: an absent value before a present one; two values as compareNumbers
// has them (greater whenever one is NaN), then the lengths.
Ordering compareFieldFactor(const FieldFactor& a, const FieldFactor& b);
Ordering comparePeggedExistentialFactor(const PeggedExistentialFactor& a, const PeggedExistentialFactor& b);
Ordering comparePeggedFactor(const PeggedFactor& a, const PeggedFactor& b);
Ordering compareFeaturoid(const Featuroid& a, const Featuroid& b);

inline bool atomicFactorLess(const AtomicFactor& a, const AtomicFactor& b) {
  return compareAtomicFactor(a, b) == Ordering::Less;
}
inline bool simpleFactorLess(const SimpleFactor& a, const SimpleFactor& b) {
  return compareSimpleFactor(a, b) == Ordering::Less;
}
inline bool fieldFactorLess(const FieldFactor& a, const FieldFactor& b) {
  return compareFieldFactor(a, b) == Ordering::Less;
}

// The orders as the comparators of ordered containers.
struct PeggedExistentialFactorLess {
  bool operator()(const PeggedExistentialFactor& a, const PeggedExistentialFactor& b) const {
    return comparePeggedExistentialFactor(a, b) == Ordering::Less;
  }
};
struct FeaturoidLess {
  bool operator()(const Featuroid& a, const Featuroid& b) const { return compareFeaturoid(a, b) == Ordering::Less; }
};

// A hash that agrees with the equality of existential factors.
struct PeggedExistentialFactorHash {
  std::size_t operator()(const PeggedExistentialFactor& factor) const;
};

// ---- small operations ----

TextFactor textFactorOf(std::string word);
UnaryFactor unaryFactorOf(PeggedFactor factor);

// The existential part of a word, shape or bigram factor; nothing for a numerical one.
std::optional<PeggedExistentialFactor> toPeggedExistentialFactor(const PeggedFactor& factor);

// The first occurrences of the factors of the list, in list order (pointers into it).
std::vector<const PeggedExistentialFactor*> distinctFactors(const std::vector<PeggedExistentialFactor>& factors);

// Calls visit(i, j) for every pair of the distinct factors whose factor i orders before
// factor j, so every unordered pair once, the lesser first: by the position of the
// lesser factor, then of the greater. Stops early, returning true, when a visit returns
// true; false when every pair was visited.
template <typename Visit>
bool forEachCartesianPair(const std::vector<const PeggedExistentialFactor*>& distinct, Visit visit);

// The Cartesian factors of the list: every unordered pair of distinct factors once, as
// forEachCartesianPair orders them (for c, a, b with a < b < c: a-c, a-b, b-c).
std::vector<LineFactor> cartesianFactorPairs(const std::vector<PeggedExistentialFactor>& factors);

// The featuroid that gathers a line factor: a word-like unary factor and a Cartesian
// factor keep their factors; a numerical factor gives its namespace alone (its value and
// length go into the aggregate).
Featuroid featuroidOf(const LineFactor& factor);

// ---- template definitions ----

template <typename Visit>
bool forEachCartesianPair(const std::vector<const PeggedExistentialFactor*>& distinct, Visit visit) {
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      if (comparePeggedExistentialFactor(*distinct[i], *distinct[j]) == Ordering::Less && visit(i, j)) return true;
    }
  }
  return false;
}

}  // namespace vantu
