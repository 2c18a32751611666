#include "vantu/analysis/featuroid_keys.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "support/fatal.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {

namespace {

// The alternatives that keys, item cuts and the featuroid order give form to, and no
// others: a new alternative of one of these variants does not compile until a key can
// hold it and the order can read it back.
template <typename Variant, typename... Alternatives>
constexpr bool hasAlternatives = std::is_same_v<Variant, std::variant<Alternatives...>>;
static_assert(hasAlternatives<Featuroid, UnaryFeaturoid, CartesianFeaturoid, NumericalFeaturoid>);
static_assert(hasAlternatives<FieldFactor, SimpleExistentialFactor, NumericalFactor>);
static_assert(hasAlternatives<SimpleFactor, SimpleAtomicFactor, BigramFactor>);
static_assert(hasAlternatives<AtomicFactor, TextFactor, ShapeFactor>);
static_assert(hasAlternatives<FactorNamespace, FeatureNamespace, FeatureTabbedNamespace>);
static_assert(hasAlternatives<ColumnRef, ColumnByNumber, ColumnByName>);

using featuroid_key_bits::headOf;
using featuroid_key_bits::kBigramBit;
using featuroid_key_bits::kShapeBit;

// Namespaces stay below this, so that a unary head never reaches kCartesianHead.
constexpr std::size_t kNamespaceLimit = std::size_t{1} << 30;
constexpr NamespaceId kFirstColumnNamespace = 2;

NamespaceId namespaceOfHead(std::uint32_t head) { return head >> 2; }
bool isBigramHead(std::uint32_t head) { return (head & kBigramBit) != 0; }
AtomKind atomKindOfHead(std::uint32_t head) { return (head & kShapeBit) != 0 ? AtomKind::Shape : AtomKind::Word; }

// The inverse of a permutation given as the place of every number.
std::vector<std::uint32_t> byPlace(const std::vector<std::uint32_t>& places) {
  std::vector<std::uint32_t> numbers(places.size());
  for (std::uint32_t number = 0; number < places.size(); ++number) numbers[places[number]] = number;
  return numbers;
}

}  // namespace

FieldNamespaces::FieldNamespaces(std::optional<std::vector<std::string>> columnNames)
    : names_(std::move(columnNames)) {
  if (!names_) return;
  if (names_->size() >= kNamespaceLimit - kFirstColumnNamespace) support::fatal("too many input columns");
  std::unordered_map<std::string_view, NamespaceId> first;
  for (std::size_t column = 0; column < names_->size(); ++column) {
    const auto own = static_cast<NamespaceId>(kFirstColumnNamespace + column);
    namespaceOfNamedColumn_.push_back(first.try_emplace((*names_)[column], own).first->second);
  }
}

NamespaceId FieldNamespaces::ofInputColumn(std::size_t column) const {
  if (names_) return namespaceOfNamedColumn_[column];
  if (column >= kNamespaceLimit - kFirstColumnNamespace) support::fatal("too many input columns");
  return static_cast<NamespaceId>(kFirstColumnNamespace + column);
}

FactorNamespace FieldNamespaces::namespaceOf(NamespaceId ns) const {
  switch (ns) {
    case kExpectedNamespace:
      return FeatureNamespace{std::string(expNamespaceText)};
    case kOutputNamespace:
      return FeatureNamespace{std::string(outNamespaceText)};
    default: {
      const std::size_t column = ns - kFirstColumnNamespace;
      if (names_) return FeatureTabbedNamespace{std::string(inNamespaceText), ColumnByName{(*names_)[column]}};
      return FeatureTabbedNamespace{std::string(inNamespaceText),
                                    ColumnByNumber{static_cast<std::int64_t>(column + 1)}};
    }
  }
}

std::vector<std::uint32_t> FieldNamespaces::placesInOrder(std::size_t count) const {
  // "exp" < "out" < every tabbed namespace; numbered columns in their order.
  std::vector<std::uint32_t> places(count);
  std::iota(places.begin(), places.end(), std::uint32_t{0});
  if (!names_ || count <= kFirstColumnNamespace) return places;
  std::vector<std::uint32_t> columns(places.begin() + kFirstColumnNamespace, places.end());
  std::sort(columns.begin(), columns.end(), [&](std::uint32_t a, std::uint32_t b) {
    return (*names_)[a - kFirstColumnNamespace] < (*names_)[b - kFirstColumnNamespace];
  });
  for (std::size_t place = 0; place < columns.size(); ++place) {
    places[columns[place]] = static_cast<std::uint32_t>(kFirstColumnNamespace + place);
  }
  return places;
}

FeaturoidOrder::PlacedTexts::PlacedTexts(const Vocabulary& vocabulary) {
  const std::vector<std::uint32_t> numbers = byPlace(vocabulary.placesInTextOrder());
  starts.reserve(numbers.size() + 1);
  for (const std::uint32_t number : numbers) {
    starts.push_back(characters.size());
    characters += vocabulary.text(number);
  }
  starts.push_back(characters.size());
}

FeaturoidOrder::FeaturoidOrder(const FieldNamespaces& namespaces, std::size_t namespaceCount,
                               const Vocabulary& words, const Vocabulary& shapes)
    : namespaces_(namespaces),
      namespacePlaces_(namespaces.placesInOrder(namespaceCount)),
      namespacesByPlace_(byPlace(namespacePlaces_)),
      wordPlaces_(words.placesInTextOrder()),
      shapePlaces_(shapes.placesInTextOrder()),
      words_(words),
      shapes_(shapes) {
  for (const NamespaceId ns : namespacesByPlace_) namespaceTexts_.push_back(renderFactorNamespace(namespaceOf(ns)));
}

FeaturoidKey FeaturoidOrder::inOrder(const FeaturoidKey& key) const {
  const AtomKind kind = atomKindOfHead(key.head);
  const std::vector<std::uint32_t>& atoms = kind == AtomKind::Word ? wordPlaces_ : shapePlaces_;
  const bool bigram = isBigramHead(key.head);
  return FeaturoidKey{headOf(namespacePlaces_[namespaceOfHead(key.head)], bigram, kind), atoms[key.first],
                      bigram ? atoms[key.second] : 0};
}

std::string_view FeaturoidOrder::atomText(AtomKind kind, std::uint32_t place) const {
  return kind == AtomKind::Word ? words_[place] : shapes_[place];
}

AtomicFactor FeaturoidOrder::atomAt(AtomKind kind, std::uint32_t place) const {
  switch (kind) {
    case AtomKind::Word:
      return TextFactor{std::string(words_[place])};
    case AtomKind::Shape:
      return ShapeFactor{std::string(shapes_[place])};
  }
  support::fatal("unknown atom kind");
}

PeggedExistentialFactor FeaturoidOrder::existentialOf(const FeaturoidKey& ordered) const {
  const AtomKind kind = atomKindOfHead(ordered.head);
  FactorNamespace ns = namespaces_.namespaceOf(namespacesByPlace_[namespaceOfHead(ordered.head)]);
  if (isBigramHead(ordered.head)) {
    return PeggedExistentialFactor{std::move(ns), BigramFactor{atomAt(kind, ordered.first), atomAt(kind, ordered.second)}};
  }
  return PeggedExistentialFactor{std::move(ns), SimpleAtomicFactor{atomAt(kind, ordered.first)}};
}

Feature FeaturoidOrder::featureOf(const FeaturoidKey& ordered, std::span<const FeaturoidKey> pairedFactors) const {
  if (isCartesianKey(ordered)) {
    return CartesianFeature{existentialOf(pairedFactors[ordered.first]), existentialOf(pairedFactors[ordered.second])};
  }
  return UnaryFeature{existentialOf(ordered)};
}

void FeaturoidOrder::addExistentialPieces(TextPieces& pieces, const FeaturoidKey& ordered) const {
  const AtomKind kind = atomKindOfHead(ordered.head);
  const std::string_view prefix = kind == AtomKind::Shape ? shapePrefixText : std::string_view();
  pieces.add(namespaceTexts_[namespaceOfHead(ordered.head)]);
  pieces.add(":");
  pieces.add(prefix);
  pieces.add(atomText(kind, ordered.first));
  if (isBigramHead(ordered.head)) {
    pieces.add(bigramSeparatorText);
    pieces.add(prefix);
    pieces.add(atomText(kind, ordered.second));
  }
}

FeaturoidOrder::TextPieces FeaturoidOrder::featureTextPieces(const FeaturoidKey& ordered,
                                                             std::span<const FeaturoidKey> pairedFactors) const {
  TextPieces pieces;
  if (!isCartesianKey(ordered)) {
    addExistentialPieces(pieces, ordered);
  } else {
    addExistentialPieces(pieces, pairedFactors[ordered.first]);
    pieces.add(cartesianSeparatorText);
    addExistentialPieces(pieces, pairedFactors[ordered.second]);
  }
  return pieces;
}

void FeaturoidOrder::appendFeatureText(std::string& out, const FeaturoidKey& ordered,
                                       std::span<const FeaturoidKey> pairedFactors) const {
  const TextPieces pieces = featureTextPieces(ordered, pairedFactors);
  out.reserve(out.size() + pieces.size);
  for (std::size_t p = 0; p < pieces.count; ++p) out += pieces.pieces[p];
}

}  // namespace vantu
