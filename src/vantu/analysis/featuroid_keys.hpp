#pragma once

// Featuroids written as small keys of numbers, so that the worst-features ranking holds
// millions of them in flat tables and orders them without building them.
//
// A field's namespace is a number (FieldNamespaces), a word or a shape its number in its
// vocabulary, and a factor of a Cartesian pair its place among the paired factors in the
// factor order. A key is three such numbers:
//
//   word or shape   head = namespace << 2 | 0 << 1 | shape   first = the atom   second = 0
//   bigram          head = namespace << 2 | 1 << 1 | shape   first, second = the atoms
//   Cartesian pair  head = kCartesianHead                     first, second = the factors
//
// A numerical featuroid is its namespace alone. Written with the places of its namespace
// and atoms in their orders instead of their numbers (FeaturoidOrder::inOrder), a key
// compares as compareFeaturoid orders the featuroids: by namespace, a word or shape
// before a bigram, words before shapes, then the texts; every unary featuroid before
// every Cartesian one.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/mixed_bits.hpp"
#include "vantu/analysis/vocabulary.hpp"
#include "vantu/features/factors.hpp"

namespace vantu {

using NamespaceId = std::uint32_t;
inline constexpr NamespaceId kExpectedNamespace = 0;
inline constexpr NamespaceId kOutputNamespace = 1;

// The namespaces of an item's fields: "exp", "out" and "in" with the input column's
// number, or its name in the input header (two columns of one name share a namespace).
class FieldNamespaces {
 public:
  // Numbered input columns without names.
  explicit FieldNamespaces(std::optional<std::vector<std::string>> columnNames);

  // The namespace of input column `column` (from 0).
  NamespaceId ofInputColumn(std::size_t column) const;
  FactorNamespace namespaceOf(NamespaceId ns) const;
  // The place of every namespace below `count` in the order of namespaces: "exp", "out",
  // then the input columns by number or by name.
  std::vector<std::uint32_t> placesInOrder(std::size_t count) const;

 private:
  std::optional<std::vector<std::string>> names_;
  std::vector<NamespaceId> namespaceOfNamedColumn_;
};

enum class AtomKind : std::uint32_t { Word = 0, Shape = 1 };

struct FeaturoidKey {
  std::uint32_t head = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend auto operator<=>(const FeaturoidKey&, const FeaturoidKey&) = default;
};

inline constexpr std::uint32_t kCartesianHead = UINT32_MAX;

namespace featuroid_key_bits {

inline constexpr std::uint32_t kBigramBit = 2;
inline constexpr std::uint32_t kShapeBit = 1;

inline std::uint32_t headOf(NamespaceId ns, bool bigram, AtomKind kind) {
  return ns << 2 | (bigram ? kBigramBit : 0) | (kind == AtomKind::Shape ? kShapeBit : 0);
}

}  // namespace featuroid_key_bits

inline FeaturoidKey atomKey(NamespaceId ns, AtomKind kind, std::uint32_t atom) {
  return FeaturoidKey{featuroid_key_bits::headOf(ns, false, kind), atom, 0};
}

inline FeaturoidKey bigramKey(NamespaceId ns, AtomKind kind, std::uint32_t first, std::uint32_t second) {
  return FeaturoidKey{featuroid_key_bits::headOf(ns, true, kind), first, second};
}

// The pair of the factors at these places, the first before the second.
inline FeaturoidKey cartesianKey(std::uint32_t first, std::uint32_t second) {
  return FeaturoidKey{kCartesianHead, first, second};
}

inline bool isCartesianKey(const FeaturoidKey& key) { return key.head == kCartesianHead; }

// 64 well-mixed bits of the key.
inline std::uint64_t featuroidKeyHash(const FeaturoidKey& key) {
  const std::uint64_t h = (std::uint64_t{key.head} << 32 | key.first) * 0x9e3779b97f4a7c15ULL;
  return support::mixedBits(h ^ (std::uint64_t{key.second} + 0x632be59bd9b4e019ULL) * 0xc2b2ae3d27d4eb4fULL);
}

// The places of the namespaces, words and shapes of a run in their orders, and the
// factors, features and texts of keys written with them.
class FeaturoidOrder {
 public:
  // The namespaces below `namespaceCount`, and the words and shapes of the vocabularies,
  // whose texts the order keeps in their orders.
  FeaturoidOrder(const FieldNamespaces& namespaces, std::size_t namespaceCount, const Vocabulary& words,
                 const Vocabulary& shapes);

  // A unary key written with places instead of numbers.
  FeaturoidKey inOrder(const FeaturoidKey& unaryKey) const;
  std::uint32_t namespacePlace(NamespaceId ns) const { return namespacePlaces_[ns]; }
  FactorNamespace namespaceOf(NamespaceId ns) const { return namespaces_.namespaceOf(ns); }

  // The existential factor of a unary key in order.
  PeggedExistentialFactor existentialOf(const FeaturoidKey& ordered) const;
  // The feature of a unary or Cartesian key in order; `pairedFactors` are the keys in
  // order of the paired factors, by place.
  Feature featureOf(const FeaturoidKey& ordered, std::span<const FeaturoidKey> pairedFactors) const;
  // The text of that feature (appendFeatureText) without building it: written at `at`
  // with room for featureTextBound() bytes (the end of the text returned), and appended.
  std::size_t featureTextBound() const { return textBound_; }
  char* writeFeatureText(char* at, const FeaturoidKey& ordered, std::span<const FeaturoidKey> pairedFactors) const;
  void appendFeatureText(std::string& out, const FeaturoidKey& ordered,
                         std::span<const FeaturoidKey> pairedFactors) const;

 private:
  // A text is copied a block of this many bytes at a time where it is no longer.
  static constexpr std::size_t kCopyBlock = 16;

  // Texts one after the other, by place, and kCopyBlock bytes after the last: a block of
  // that many bytes can be read from the start of every text.
  struct PlacedTexts {
    std::string characters;
    std::vector<std::size_t> starts;  // and the end of the last one

    explicit PlacedTexts(const Vocabulary& vocabulary);
    explicit PlacedTexts(const std::vector<std::string>& texts);
    void add(std::string_view text);
    void end();
    std::size_t longest() const;
    std::string_view operator[](std::uint32_t place) const {
      return std::string_view(characters).substr(starts[place], starts[place + 1] - starts[place]);
    }
  };

  // The texts of joins_: before the first atom of a namespace at this place, between the
  // atoms of a bigram, and between the factors of a Cartesian pair.
  // Each join comes twice, before words and then before shapes.
  static std::uint32_t kindOffset(AtomKind kind) { return kind == AtomKind::Shape ? 1 : 0; }
  std::string_view namespaceJoin(std::uint32_t namespacePlace, AtomKind kind) const {
    return joins_[2 * namespacePlace + kindOffset(kind)];
  }
  std::string_view bigramJoin(AtomKind kind) const {
    return joins_[static_cast<std::uint32_t>(2 * namespacesByPlace_.size()) + kindOffset(kind)];
  }
  std::string_view cartesianJoin() const {
    return joins_[static_cast<std::uint32_t>(2 * namespacesByPlace_.size() + 2)];
  }
  std::string_view atomText(AtomKind kind, std::uint32_t place) const;
  AtomicFactor atomAt(AtomKind kind, std::uint32_t place) const;
  // Calls take(piece) for the pieces of the feature text in turn, each a text of the
  // placed texts.
  template <typename Take>
  void forEachTextPiece(const FeaturoidKey& ordered, std::span<const FeaturoidKey> pairedFactors, Take take) const;
  template <typename Take>
  void forEachExistentialPiece(const FeaturoidKey& ordered, Take take) const;

  FieldNamespaces namespaces_;
  std::vector<std::uint32_t> namespacePlaces_;  // by number
  std::vector<NamespaceId> namespacesByPlace_;
  // By place of namespace and atom kind its text and ":" (and the shape prefix), then by
  // atom kind the bigram separator (and the shape prefix), then the Cartesian separator.
  PlacedTexts joins_;
  std::vector<std::uint32_t> wordPlaces_;     // by number
  std::vector<std::uint32_t> shapePlaces_;
  PlacedTexts words_;
  PlacedTexts shapes_;
  std::size_t textBound_;  // the longest feature text and a copied block
};

}  // namespace vantu
