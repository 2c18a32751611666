/*
 * Compares, hashes and converts factors. The comparisons build on each other from texts and
 * columns up to featuroids: compareCases settles which variant case comes first, and thenCompare
 * joins the fields within a case. The ordered containers and the pairing both rest on
 * comparePeggedExistentialFactor, so a change to it alters set membership, duplicate removal and
 * pair order together. On the way to a ranking key, a pegged factor is wrapped by unaryFactorOf or
 * paired by cartesianFactorPairs, and featuroidOf then reduces the result. No state is kept
 * between calls.
 */
#include "vantu/features/factors.hpp"

#include <functional>
#include <set>
#include <utility>

#include "support/overloaded.hpp"

namespace vantu {

namespace {

// The first unequal of two comparisons.
Ordering thenCompare(Ordering first, Ordering second) { return first == Ordering::Equal ? second : first; }

// Cases by position; two values of one case by `sameCase`, which takes each case twice.
template <typename Variant, typename SameCase>
Ordering compareCases(const Variant& a, const Variant& b, SameCase sameCase) {
  // Once the indices agree, both variants hold the same case, so the std::get below cannot throw.
  // A ColumnByNumber (index 0) is less than a ColumnByName (index 1) whatever they contain.
  // Reordering the alternatives of a variant therefore changes every order built on it.
  if (a.index() != b.index()) return a.index() < b.index() ? Ordering::Less : Ordering::Greater;
  return std::visit(
      [&](const auto& x) {
        using Case = std::decay_t<decltype(x)>;
        return sameCase(x, std::get<Case>(b));
      },
      a);
}

Ordering compareOptionalNumber(const std::optional<double>& a, const std::optional<double>& b) {
  // Two absent values are equal, which leaves the decision to the caller's next field.
  if (!a || !b) return a ? Ordering::Greater : (b ? Ordering::Less : Ordering::Equal);
  return compareNumbers(*a, *b);
}

}  // namespace

Ordering compareText(const std::string& a, const std::string& b) {
  // Only the sign of the result has a meaning. std::string compares bytes as unsigned, so a
  // non-ASCII byte such as 0xC3 comes after 'z'.
  const int order = a.compare(b);
  return order < 0 ? Ordering::Less : (order == 0 ? Ordering::Equal : Ordering::Greater);
}

Ordering compareColumnRef(const ColumnRef& a, const ColumnRef& b) {
  // Names compare as text even when they look like numbers: the name "10" comes before the name
  // "2".
  return compareCases(a, b,
                      support::Overloaded{
                          [](const ColumnByNumber& x, const ColumnByNumber& y) {
                            return compareNumbers(x.number, y.number);
                          },
                          [](const ColumnByName& x, const ColumnByName& y) { return compareText(x.name, y.name); },
                      });
}

Ordering compareFactorNamespace(const FactorNamespace& a, const FactorNamespace& b) {
  return compareCases(
      a, b,
      support::Overloaded{
          [](const FeatureNamespace& x, const FeatureNamespace& y) { return compareText(x.name, y.name); },
          [](const FeatureTabbedNamespace& x, const FeatureTabbedNamespace& y) {
            // Both comparisons are ordinary arguments, so the column is compared even when the
            // names already differ; its result is then ignored.
            return thenCompare(compareText(x.name, y.name), compareColumnRef(x.column, y.column));
          },
      });
}

Ordering compareAtomicFactor(const AtomicFactor& a, const AtomicFactor& b) {
  return compareCases(a, b,
                      support::Overloaded{
                          [](const TextFactor& x, const TextFactor& y) { return compareText(x.word, y.word); },
                          [](const ShapeFactor& x, const ShapeFactor& y) { return compareText(x.shape, y.shape); },
                      });
}

Ordering compareSimpleFactor(const SimpleFactor& a, const SimpleFactor& b) {
  return compareCases(
      a, b,
      support::Overloaded{
          [](const SimpleAtomicFactor& x, const SimpleAtomicFactor& y) { return compareAtomicFactor(x.atom, y.atom); },
          [](const BigramFactor& x, const BigramFactor& y) {
            return thenCompare(compareAtomicFactor(x.first, y.first), compareAtomicFactor(x.second, y.second));
          },
      });
}

Ordering compareFieldFactor(const FieldFactor& a, const FieldFactor& b) {
  return compareCases(a, b,
                      support::Overloaded{
                          [](const SimpleExistentialFactor& x, const SimpleExistentialFactor& y) {
                            return compareSimpleFactor(x.factor, y.factor);
                          },
                          [](const NumericalFactor& x, const NumericalFactor& y) {
                            // The length matters only when the values tie: an absent value with
                            // length 9 still comes before 1.5 with length 3.
                            return thenCompare(compareOptionalNumber(x.value, y.value),
                                               compareNumbers(x.length, y.length));
                          },
                      });
}

Ordering comparePeggedExistentialFactor(const PeggedExistentialFactor& a, const PeggedExistentialFactor& b) {
  // With the namespace compared first, the factors of one field stand next to each other in the
  // ordered maps and sets.
  return thenCompare(compareFactorNamespace(a.ns, b.ns), compareSimpleFactor(a.factor, b.factor));
}

Ordering comparePeggedFactor(const PeggedFactor& a, const PeggedFactor& b) {
  return thenCompare(compareFactorNamespace(a.ns, b.ns), compareFieldFactor(a.factor, b.factor));
}

Ordering compareFeaturoid(const Featuroid& a, const Featuroid& b) {
  return compareCases(a, b,
                      support::Overloaded{
                          [](const UnaryFeaturoid& x, const UnaryFeaturoid& y) {
                            return comparePeggedExistentialFactor(x.factor, y.factor);
                          },
                          [](const CartesianFeaturoid& x, const CartesianFeaturoid& y) {
                            return thenCompare(comparePeggedExistentialFactor(x.first, y.first),
                                               comparePeggedExistentialFactor(x.second, y.second));
                          },
                          [](const NumericalFeaturoid& x, const NumericalFeaturoid& y) {
                            // The namespace is the whole key, so the numerical factors of one
                            // field share a single featuroid.
                            return compareFactorNamespace(x.ns, y.ns);
                          },
                      });
}

namespace {

// Mixes a value into the running seed. The shifted seed takes part, so the order of the calls
// affects the result, and a zero value still changes a zero seed.
void combineHash(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void hashText(std::size_t& seed, const std::string& text) { combineHash(seed, std::hash<std::string>{}(text)); }

void hashAtom(std::size_t& seed, const AtomicFactor& atom) {
  // The case goes in first so that a word and a shape with the same text do not feed the same
  // values into the hash.
  combineHash(seed, atom.index());
  std::visit(support::Overloaded{
                 [&](const TextFactor& text) { hashText(seed, text.word); },
                 [&](const ShapeFactor& shape) { hashText(seed, shape.shape); },
             },
             atom);
}

}  // namespace

// Only what operator== compares may be hashed here, or equal factors could get different hashes.
// The variant indices are covered by this, since values of different cases are never equal.
std::size_t PeggedExistentialFactorHash::operator()(const PeggedExistentialFactor& factor) const {
  std::size_t seed = factor.ns.index();
  std::visit(support::Overloaded{
                 [&](const FeatureNamespace& plain) { hashText(seed, plain.name); },
                 [&](const FeatureTabbedNamespace& tabbed) {
                   hashText(seed, tabbed.name);
                   combineHash(seed, tabbed.column.index());
                   std::visit(support::Overloaded{
                                  [&](const ColumnByNumber& column) {
                                    // A negative number wraps around in the cast, which does no
                                    // harm: equal numbers still give equal values.
                                    combineHash(seed, static_cast<std::size_t>(column.number));
                                  },
                                  [&](const ColumnByName& column) { hashText(seed, column.name); },
                              },
                              tabbed.column);
                 },
             },
             factor.ns);
  combineHash(seed, factor.factor.index());
  std::visit(support::Overloaded{
                 [&](const SimpleAtomicFactor& atomic) { hashAtom(seed, atomic.atom); },
                 [&](const BigramFactor& bigram) {
                   // The atoms are hashed in order because a bigram and its reverse are different
                   // factors.
                   hashAtom(seed, bigram.first);
                   hashAtom(seed, bigram.second);
                 },
             },
             factor.factor);
  return seed;
}

TextFactor textFactorOf(std::string word) { return TextFactor{std::move(word)}; }

UnaryFactor unaryFactorOf(PeggedFactor factor) { return UnaryFactor{std::move(factor)}; }

std::optional<PeggedExistentialFactor> toPeggedExistentialFactor(const PeggedFactor& factor) {
  // The result is a copy, so the argument stays intact and can still be moved from afterwards.
  if (const auto* existential = std::get_if<SimpleExistentialFactor>(&factor.factor)) {
    return PeggedExistentialFactor{factor.ns, existential->factor};
  }
  return std::nullopt;
}

// The pointers hold only while the given vector lives and is not resized, so a temporary must not
// be passed if the result is kept.
std::vector<const PeggedExistentialFactor*> distinctFactors(const std::vector<PeggedExistentialFactor>& factors) {
  const auto less = [](const PeggedExistentialFactor* a, const PeggedExistentialFactor* b) {
    return comparePeggedExistentialFactor(*a, *b) == Ordering::Less;
  };
  // The comparator looks through the pointers; plain pointer order would treat equal factors at
  // different addresses as distinct. The set only detects repeats, and the separate vector keeps
  // list order: b, a, b gives pointers to the first two elements.
  std::set<const PeggedExistentialFactor*, decltype(less)> seen(less);
  std::vector<const PeggedExistentialFactor*> distinct;
  for (const PeggedExistentialFactor& factor : factors) {
    if (seen.insert(&factor).second) distinct.push_back(&factor);
  }
  return distinct;
}

std::vector<LineFactor> cartesianFactorPairs(const std::vector<PeggedExistentialFactor>& factors) {
  const std::vector<const PeggedExistentialFactor*> distinct = distinctFactors(factors);
  std::vector<LineFactor> pairs;
  // Because the order is total, two distinct factors qualify in just one direction, so 4 distinct
  // factors give 6 pairs. An empty list or a single distinct factor gives none.
  forEachCartesianPair(distinct, [&](std::size_t i, std::size_t j) {
    pairs.emplace_back(CartesianFactor{*distinct[i], *distinct[j]});
    // Returning false keeps the walk going; true would end it after the first pair.
    return false;
  });
  return pairs;
}

Featuroid featuroidOf(const LineFactor& factor) {
  // Each lambda names Featuroid as its return type because std::visit needs the same type from all
  // of them.
  return std::visit(support::Overloaded{
                        [](const UnaryFactor& unary) -> Featuroid {
                          if (std::optional<PeggedExistentialFactor> existential =
                                  toPeggedExistentialFactor(unary.factor)) {
                            return UnaryFeaturoid{std::move(*existential)};
                          }
                          // Values 3 and 40 read from the same field both end up under this one
                          // key.
                          return NumericalFeaturoid{unary.factor.ns};
                        },
                        [](const CartesianFactor& cartesian) -> Featuroid {
                          // The order of the two factors is taken over unchanged. As
                          // cartesianFactorPairs puts the lesser first, the same pair found in two
                          // items gives equal featuroids.
                          return CartesianFeaturoid{cartesian.first, cartesian.second};
                        },
                    },
                    factor);
}

}  // namespace vantu
