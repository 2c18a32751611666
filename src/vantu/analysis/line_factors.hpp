#pragma once

// The line factors of a kept item of the worst-features ranking, as the keys of the
// featuroids that gather them: the unary factor of every factor that the extraction
// gives the item, and with --cartesian the pairs of its existential factors that are
// paired.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vantu/analysis/featuroid_keys.hpp"
#include "vantu/analysis/item_cuts.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// What one thread works with while it goes through items; kept from item to item.
struct LineFactorScratch {
  std::vector<std::uint32_t> words;
  std::vector<std::uint32_t> shapes;
  std::vector<std::uint32_t> shapeStamps;  // by shape: the last field that had it
  std::uint32_t field = 0;
};

// Calls existential(key) for every word-like unary line factor of the item, and
// numerical(namespace, observation) for every numerical one, field by field, as the
// extraction orders them: the words; with word shapes the distinct shapes of the words;
// with bigrams the pairs of neighbouring distinct words, then of neighbouring distinct
// shapes ("a b a c" gives (a, b) and (b, c)); with numerical features the field's number.
template <typename Existential, typename Numerical>
void forEachUnaryLineFactor(const ItemCuts& cuts, std::size_t item, const BlackBoxDebuggingOptions& options,
                            LineFactorScratch& scratch, Existential existential, Numerical numerical);

// The places (PairedFactors) of the item's distinct existential factors that `placeOf`
// finds (placeOf(key) gives std::optional<std::uint32_t>), ascending.
template <typename PlaceOf>
void pairedFactorsOf(const ItemCuts& cuts, std::size_t item, const BlackBoxDebuggingOptions& options,
                     LineFactorScratch& scratch, PlaceOf placeOf, std::vector<std::uint32_t>& places);

// The most Cartesian pairs that one item may give: enough for some 4,000 paired factors.
inline constexpr std::uint64_t kMaxCartesianPairsPerItem = 10'000'000;

// An item with this many paired factors gives at most kMaxCartesianPairsPerItem pairs;
// otherwise a VantuException naming its line and the limit.
void requireCartesianPairsWithinLimit(std::size_t pairedFactors, RecordNumber lineNumber);

// ---- template definitions ----

namespace line_factors_detail {

// The distinct shapes of the words, in the order of their first occurrence.
void distinctShapes(const ItemCuts& cuts, std::span<const std::uint32_t> words, LineFactorScratch& scratch);

template <typename Existential>
void forEachBigram(NamespaceId ns, AtomKind kind, std::span<const std::uint32_t> atoms, Existential& existential) {
  for (std::size_t i = 1; i < atoms.size(); ++i) existential(bigramKey(ns, kind, atoms[i - 1], atoms[i]));
}

}  // namespace line_factors_detail

template <typename Existential, typename Numerical>
void forEachUnaryLineFactor(const ItemCuts& cuts, std::size_t item, const BlackBoxDebuggingOptions& options,
                            LineFactorScratch& scratch, Existential existential, Numerical numerical) {
  cuts.forEachField(item, scratch.words, [&](const CutField& field) {
    for (const std::uint32_t word : field.words) existential(atomKey(field.ns, AtomKind::Word, word));
    if (options.wordShapes) {
      line_factors_detail::distinctShapes(cuts, field.words, scratch);
      for (const std::uint32_t shape : scratch.shapes) existential(atomKey(field.ns, AtomKind::Shape, shape));
    }
    if (options.bigrams) {
      line_factors_detail::forEachBigram(field.ns, AtomKind::Word, field.words, existential);
      if (options.wordShapes) line_factors_detail::forEachBigram(field.ns, AtomKind::Shape, scratch.shapes, existential);
    }
    if (options.numericalFeatures) numerical(field.ns, field.numerical);
  });
}

template <typename PlaceOf>
void pairedFactorsOf(const ItemCuts& cuts, std::size_t item, const BlackBoxDebuggingOptions& options,
                     LineFactorScratch& scratch, PlaceOf placeOf, std::vector<std::uint32_t>& places) {
  places.clear();
  forEachUnaryLineFactor(
      cuts, item, options, scratch,
      [&](const FeaturoidKey& key) {
        if (const std::optional<std::uint32_t> place = placeOf(key)) places.push_back(*place);
      },
      [](NamespaceId, const NumericalObservation&) {});
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
}

}  // namespace vantu
