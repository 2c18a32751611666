/*
 * Turns number keys of featuroids into keys whose plain comparison gives the featuroid order, and
 * turns such ordered keys back into factors, features and texts. The order takes the places of
 * namespaces, words and shapes once, at construction, and lays their texts out by place. A unary
 * key goes through inOrder first: the functions that build a feature or write its text read the
 * fields as places, not numbers. The text is joined from stored pieces by fixed-size block copies,
 * which rely on the padding kept after those pieces.
 */
#include "vantu/analysis/featuroid_keys.hpp"

#include <algorithm>
#include <cstring>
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
// 0 and 1 are taken by the expected and output namespaces, so input column 3 (from 0) is namespace
// 5.
constexpr NamespaceId kFirstColumnNamespace = 2;

// These three read unary heads only; kCartesianHead has both low bits set and no namespace. Head
// 22 is 5 << 2 | 2: namespace 5, a bigram, of words.
NamespaceId namespaceOfHead(std::uint32_t head) { return head >> 2; }
bool isBigramHead(std::uint32_t head) { return (head & kBigramBit) != 0; }
AtomKind atomKindOfHead(std::uint32_t head) { return (head & kShapeBit) != 0 ? AtomKind::Shape : AtomKind::Word; }

// The inverse of a permutation given as the place of every number.
std::vector<std::uint32_t> byPlace(const std::vector<std::uint32_t>& places) {
  // The places must be a permutation of 0 to size - 1, or a write would miss or leave the array:
  // {2, 0, 1} gives {1, 2, 0}.
  std::vector<std::uint32_t> numbers(places.size());
  for (std::uint32_t number = 0; number < places.size(); ++number) numbers[places[number]] = number;
  return numbers;
}

}  // namespace

FieldNamespaces::FieldNamespaces(std::optional<std::vector<std::string>> columnNames)
    : names_(std::move(columnNames)) {
  if (!names_) return;
  if (names_->size() >= kNamespaceLimit - kFirstColumnNamespace) support::fatal("too many input columns");
  // The views point into names_, which does not change while the map lives.
  std::unordered_map<std::string_view, NamespaceId> first;
  for (std::size_t column = 0; column < names_->size(); ++column) {
    const auto own = static_cast<NamespaceId>(kFirstColumnNamespace + column);
    // try_emplace keeps the number of the first column with a name, so columns a, b, a get 2, 3,
    // 2, and number 4 is handed to no field.
    namespaceOfNamedColumn_.push_back(first.try_emplace((*names_)[column], own).first->second);
  }
}

NamespaceId FieldNamespaces::ofInputColumn(std::size_t column) const {
  // With names, the column must be below their count, as the index is not checked; without them
  // the range is open and the limit is tested here instead.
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
      // Column numbers in the text start at 1: namespace 2 is column 1.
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
  // Without names the numbers already are the places. With two namespaces or fewer there is no
  // column to sort, and the iterator below would pass the end.
  if (!names_ || count <= kFirstColumnNamespace) return places;
  std::vector<std::uint32_t> columns(places.begin() + kFirstColumnNamespace, places.end());
  // Equal names may land either way round, which does not matter since ofInputColumn gives out
  // only the first of them. `count` must not go beyond the named columns.
  std::sort(columns.begin(), columns.end(), [&](std::uint32_t a, std::uint32_t b) {
    return (*names_)[a - kFirstColumnNamespace] < (*names_)[b - kFirstColumnNamespace];
  });
  // The sorted list holds namespaces by place, and this inverts it: names b, a sort to 3, 2, so
  // namespace 3 gets place 2 and namespace 2 place 3.
  for (std::size_t place = 0; place < columns.size(); ++place) {
    places[columns[place]] = static_cast<std::uint32_t>(kFirstColumnNamespace + place);
  }
  return places;
}

FeaturoidOrder::PlacedTexts::PlacedTexts(const Vocabulary& vocabulary) {
  const std::vector<std::uint32_t> numbers = byPlace(vocabulary.placesInTextOrder());
  starts.reserve(numbers.size() + 1);
  for (const std::uint32_t number : numbers) add(vocabulary.text(number));
  end();
}

FeaturoidOrder::PlacedTexts::PlacedTexts(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) add(text);
  end();
}

void FeaturoidOrder::PlacedTexts::add(std::string_view text) {
  starts.push_back(characters.size());
  characters += text;
}

// Called once, after the last add. The closing start gives the last text its length, and the
// padding lies beyond it: "ab" and "c" give starts 0, 2, 3 and 19 characters.
void FeaturoidOrder::PlacedTexts::end() {
  starts.push_back(characters.size());
  characters.append(kCopyBlock, '\0');
}

std::size_t FeaturoidOrder::PlacedTexts::longest() const {
  std::size_t longest = 0;
  for (std::size_t place = 0; place + 1 < starts.size(); ++place) {
    longest = std::max(longest, starts[place + 1] - starts[place]);
  }
  return longest;
}

namespace {

// The texts that join the atoms of the feature texts (FeaturoidOrder::joins_).
std::vector<std::string> joinTexts(const std::vector<std::string>& namespaceTexts) {
  // The order here is what namespaceJoin, bigramJoin and cartesianJoin compute their indexes from,
  // so they must change together. With three namespaces, 0 to 5 are theirs, 6 and 7 join bigrams,
  // 8 joins pairs.
  std::vector<std::string> joins;
  for (const std::string& ns : namespaceTexts) {
    joins.push_back(ns + ":");
    joins.push_back(ns + ":" + std::string(shapePrefixText));
  }
  joins.emplace_back(bigramSeparatorText);
  joins.push_back(std::string(bigramSeparatorText) + std::string(shapePrefixText));
  joins.emplace_back(cartesianSeparatorText);
  return joins;
}

std::vector<std::string> namespaceTextsByPlace(const FieldNamespaces& namespaces,
                                               const std::vector<NamespaceId>& byPlace) {
  std::vector<std::string> texts;
  for (const NamespaceId ns : byPlace) texts.push_back(renderFactorNamespace(namespaces.namespaceOf(ns)));
  return texts;
}

// Copies the text to `at`, with room for it and a block of kBlock bytes; such a block can
// be read from the start of the text.
template <std::size_t kBlock>
char* copyText(char* at, std::string_view text) {
  // A short text copies a whole block, whose constant size compiles to a few moves. The surplus
  // bytes do not count: the returned end follows the text itself, and the next piece overwrites
  // them.
  if (text.size() <= kBlock) {
    std::memcpy(at, text.data(), kBlock);
  } else {
    std::memcpy(at, text.data(), text.size());
  }
  return at + text.size();
}

}  // namespace

// Members are initialized in the order of their declaration, and later ones read earlier ones: the
// places, their inverse, the joins, then the bound, which needs the longest join and atom. With a
// longest join of 4 and atom of 10, two factors take at most 2 * (8 + 20) = 56 bytes.
FeaturoidOrder::FeaturoidOrder(const FieldNamespaces& namespaces, std::size_t namespaceCount,
                               const Vocabulary& words, const Vocabulary& shapes)
    : namespaces_(namespaces),
      namespacePlaces_(namespaces.placesInOrder(namespaceCount)),
      namespacesByPlace_(byPlace(namespacePlaces_)),
      joins_(joinTexts(namespaceTextsByPlace(namespaces, namespacesByPlace_))),
      wordPlaces_(words.placesInTextOrder()),
      shapePlaces_(shapes.placesInTextOrder()),
      words_(words),
      shapes_(shapes),
      // A Cartesian text: two factors, each a namespace, two atoms and what joins them.
      textBound_(2 * (2 * joins_.longest() + 2 * std::max(words_.longest(), shapes_.longest())) +
                 cartesianSeparatorText.size() + kCopyBlock) {}

FeaturoidKey FeaturoidOrder::inOrder(const FeaturoidKey& key) const {
  const AtomKind kind = atomKindOfHead(key.head);
  const std::vector<std::uint32_t>& atoms = kind == AtomKind::Word ? wordPlaces_ : shapePlaces_;
  const bool bigram = isBigramHead(key.head);
  // `second` stays 0 without a bigram, since looking it up would put the place of atom 0 there. A
  // word bigram in namespace 5, at place 2, changes its head from 22 to 10.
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
  // Reached only by a value outside the two enumerators, which atomKindOfHead does not produce.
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

// A Cartesian key holds indexes into pairedFactors, so it must come with the list its places were
// taken from; a unary key leaves the list unread.
Feature FeaturoidOrder::featureOf(const FeaturoidKey& ordered, std::span<const FeaturoidKey> pairedFactors) const {
  if (isCartesianKey(ordered)) {
    return CartesianFeature{existentialOf(pairedFactors[ordered.first]), existentialOf(pairedFactors[ordered.second])};
  }
  return UnaryFeature{existentialOf(ordered)};
}

template <typename Take>
void FeaturoidOrder::forEachExistentialPiece(const FeaturoidKey& ordered, Take take) const {
  const AtomKind kind = atomKindOfHead(ordered.head);
  take(namespaceJoin(namespaceOfHead(ordered.head), kind));
  take(atomText(kind, ordered.first));
  if (isBigramHead(ordered.head)) {
    take(bigramJoin(kind));
    take(atomText(kind, ordered.second));
  }
}

template <typename Take>
void FeaturoidOrder::forEachTextPiece(const FeaturoidKey& ordered, std::span<const FeaturoidKey> pairedFactors,
                                      Take take) const {
  if (!isCartesianKey(ordered)) {
    forEachExistentialPiece(ordered, take);
    return;
  }
  forEachExistentialPiece(pairedFactors[ordered.first], take);
  take(cartesianJoin());
  forEachExistentialPiece(pairedFactors[ordered.second], take);
}

// The last block may run up to kCopyBlock bytes past the returned end, which is why the bound
// includes a block more than the text. No terminator is written.
char* FeaturoidOrder::writeFeatureText(char* at, const FeaturoidKey& ordered,
                                       std::span<const FeaturoidKey> pairedFactors) const {
  forEachTextPiece(ordered, pairedFactors, [&](std::string_view piece) { at = copyText<kCopyBlock>(at, piece); });
  return at;
}

void FeaturoidOrder::appendFeatureText(std::string& out, const FeaturoidKey& ordered,
                                       std::span<const FeaturoidKey> pairedFactors) const {
  const std::size_t start = out.size();
  // Grows to the bound first, then cuts back to the end written. data() is taken only after this
  // resize, which may move the string.
  out.resize(start + featureTextBound());
  out.resize(static_cast<std::size_t>(writeFeatureText(out.data() + start, ordered, pairedFactors) - out.data()));
}

}  // namespace vantu
