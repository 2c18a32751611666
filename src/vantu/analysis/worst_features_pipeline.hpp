#pragma once

// The worst-features pipeline: from an ordered stream of scored items (worst first, or
// best first) to the ranking of the features of their input, expected and output texts
// that go with the items at the head of that order, by ascending p-value.
//
// The items are ranked (ties share their mean position) and counted; every item is cut
// into its line factors (the unary factor of each factor of its texts; with --cartesian
// also the pairs of its existential factors that occur at least the Cartesian threshold
// times over the run); the factors are aggregated per featuroid; a word-like featuroid
// is tested only when at least --min-frequency items lie on either side (numerical ones
// always); features with an undefined p-value are dropped, the others sorted by
// ascending p-value (equal ones in featuroid order) and, with --cartesian, a Cartesian
// feature is withheld once a unary feature of one of its factors came before it.
//
// The items come in file order and are ordered here, as the line-by-line driver orders
// them. They are read and cut a batch at a time, the cutting, the aggregation and the
// tests on every thread; the ranking is the same whatever the number of threads. Memory
// holds every item's words as numbers (ItemCuts) until the items are aggregated, the
// aggregates of the distinct featuroids (one entry per item only for the numerical
// ones) and the rows of the ranking, never the items' texts. With --cartesian an item
// whose paired factors make more than kMaxCartesianPairsPerItem pairs is an error
// naming its line.

#include <memory>
#include <optional>
#include <ostream>

#include "data/sources/header.hpp"
#include "support/stream.hpp"
#include "vantu/features/factors.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/scoring/line_records.hpp"
#include "vantu/scoring/references_file.hpp"

namespace vantu {

// The ranking as a stream, computed at the first pull (every item read, cut and
// aggregated first). `records` in file order; `reversed`: they are ranked best first
// (FirstTheBest), else worst first. The specification's first metric orders them and
// gives the ranking's ties, its tokenizer the words; `references` (kept by the caller
// while the stream is pulled) resolve pointers in the texts, `inputHeader` names the
// input columns. On `threads` threads.
class WorstFeatures : public support::Stream<FeatureWithPValue> {
 public:
  // Writes the row of every feature as printFeatureRows writes it, without building the
  // features where it can; only before the first pull.
  virtual void printRows(std::ostream& out) = 0;
};

std::unique_ptr<WorstFeatures> runWorstFeaturesPipeline(bool reversed, const VantuSpecification& specification,
                                                        const BlackBoxDebuggingOptions& options,
                                                        const References* references,
                                                        std::optional<TabularHeader> inputHeader,
                                                        support::StreamPtr<LineRecordView> records, unsigned threads);

}  // namespace vantu
