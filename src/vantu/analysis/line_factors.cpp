/*
 * Bounds the Cartesian pairs one item may give, and reduces a field's words to their distinct
 * shapes without clearing a table for each field.
 */
#include "vantu/analysis/line_factors.hpp"

#include <string>

#include "vantu/vantu_exception.hpp"

namespace vantu {

void requireCartesianPairsWithinLimit(std::size_t pairedFactors, RecordNumber lineNumber) {
  const std::uint64_t k = pairedFactors;
  // Tests k(k-1)/2 against the limit by division; k below 2 returns first, which keeps 0 from the
  // divisor. 4472 factors pass (4471 <= 4472), 4473 do not (4472 > 4471).
  if (k < 2 || (k - 1) <= 2 * kMaxCartesianPairsPerItem / k) return;
  throw VantuException(failure::OtherException{
      "Line " + std::to_string(lineNumber) + ": the features of the item make more than " +
      std::to_string(kMaxCartesianPairsPerItem) +
      " Cartesian pairs (--cartesian); a higher --min-cartesian-frequency pairs fewer of them"});
}

namespace line_factors_detail {

void distinctShapes(const ItemCuts& cuts, std::span<const std::uint32_t> words, LineFactorScratch& scratch) {
  if (scratch.shapeStamps.size() < cuts.shapeCount()) scratch.shapeStamps.resize(cuts.shapeCount(), 0);
  // A new stamp for each call makes the earlier marks stale at once; 0 is skipped because it fills
  // the entries of shapes not yet met.
  if (++scratch.field == 0) {  // the stamps went round: none is current
    std::fill(scratch.shapeStamps.begin(), scratch.shapeStamps.end(), 0);
    scratch.field = 1;
  }
  scratch.shapes.clear();
  for (const std::uint32_t word : words) {
    const std::uint32_t shape = cuts.shapeOfWord(word);
    if (scratch.shapeStamps[shape] == scratch.field) continue;
    scratch.shapeStamps[shape] = scratch.field;
    scratch.shapes.push_back(shape);
  }
}

}  // namespace line_factors_detail

}  // namespace vantu
