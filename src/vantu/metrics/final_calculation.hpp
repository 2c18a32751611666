#pragma once

// The final steps of the metrics: the folds of the per-item values of one evaluation (a
// whole test set, or one bootstrap resample) into the metric's value.
//
// A final step is a sink: `consume` receives the per-item values in line order, `finish`
// ends the stream and gives the metric's value. Between items a step holds only its
// accumulators (sums, counts, per-class tallies), never the items. Each kind's traits
// name the final step of the kind; the parameters that the kind drops (the beta) come
// from the metric.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "support/accumulators.hpp"
#include "vantu/metrics/numeric_helpers.hpp"
#include "vantu/metrics/per_item_steps.hpp"
#include "vantu/metrics/precision_recall.hpp"
#include "vantu/results.hpp"

namespace vantu {

// The kinds whose metrics are folded by runners of their own have none.
struct NoFinalStep {};

// --- Formulas -------------------------------------------------------------------------

// What the mean family makes of the mean of its per-item values.
inline double meanItself(double mean) { return mean; }
inline double rootOfMean(double mean) { return std::pow(mean, 0.5); }
inline double likelihoodOfMean(double mean) { return std::exp(-mean); }
inline double percentOfMean(double mean) { return mean * 100.0; }

// The BLEU score of the nine summed statistics (m1..m4, r, c, t2, t3, t4): the geometric
// mean pow(((p1*p2)*p3)*p4, 0.25) of the precisions (1.0 for an order without n-grams),
// times the brevity penalty exp(1 - r/c) when 0 < c < r, times 0.0 when c = 0 < r.
double bleuFinalScore(const std::array<std::int64_t, 9>& sums);

// The ratio of two summed counts, 1.0 when the second is 0.
double ratioOfSums(std::int64_t numerator, std::int64_t denominator);

// Per-class tallies of Macro-F. A std::map, so that the sum over classes follows the
// order of the labels and repeats bit for bit.
struct MacroFClassCounts {
  std::map<std::string, std::int64_t> hitCounts;
  std::map<std::string, std::int64_t> expectedCounts;
  std::map<std::string, std::int64_t> outputCounts;
};

// Adds one item's (hit, expected, output) labels.
void addClassesInvolved(MacroFClassCounts& counts, const ClassesInvolved& classes);

// The F-beta score of one class: p = 1.0 when the class was never output, else hits /
// outputs; r = hits / expected; 0 when (beta^2)p + r = 0, else ((beta^2 + 1)p)(r / d).
double classFMeasure(double beta, const MacroFClassCounts& counts, const std::string& label);

// The mean of classFMeasure over the expected labels (NaN without any).
double macroFFromClassCounts(double beta, const MacroFClassCounts& counts);

// --- Final steps ----------------------------------------------------------------------

// The mean of the per-item values (NaN for none), then `post` of it.
template <double (*post)(double)>
class MeanFinalStep {
 public:
  void consume(double value) { mean_.consume(value); }
  MetricValue finish() const { return post(mean_.finish()); }

 private:
  support::Mean mean_;
};

// BLEU: the summed statistics scored by bleuFinalScore.
class BleuFinalStep {
 public:
  void consume(const BleuItemCounts& counts) { sums_.consume(counts); }
  MetricValue finish() const { return bleuFinalScore(sums_.finish()); }

 private:
  support::Sums<BleuItemCounts> sums_;
};

// GLEU, WER, CER and TokenAccuracy: the ratio of the two summed counts. A TokenAccuracy
// line whose token counts differ raises "wrong number of tokens" here, when it arrives.
class RatioOfSumsFinalStep {
 public:
  void consume(const CountPair& counts) { sums_.consume(counts); }
  void consume(const TokenAccuracyCounts& counts) { sums_.consume(counts.counts()); }
  MetricValue finish() const { return ratioOfSums(sums_.finish().first, sums_.finish().second); }

 private:
  support::Sums<CountPair> sums_;
};

// The F-beta score of the summed (matched, expected, obtained) counts.
template <typename Triple>
class FScoreOfSumsFinalStep {
 public:
  explicit FScoreOfSumsFinalStep(double beta) : beta_(beta) {}
  void consume(const Triple& counts) { sums_.consume(counts); }
  MetricValue finish() const {
    const Triple& s = sums_.finish();
    return fBetaFromCounts(beta_, std::get<0>(s), std::get<1>(s), std::get<2>(s));
  }

 private:
  double beta_;
  support::Sums<Triple> sums_;
};

// FLC-F: the F-beta score of the summed coverages and totals.
class CoverageFScoreFinalStep {
 public:
  explicit CoverageFScoreFinalStep(double beta) : beta_(beta) {}
  void consume(const CoverageQuadruple& counts) { sums_.consume(counts); }
  MetricValue finish() const {
    const CoverageQuadruple& s = sums_.finish();
    return fBetaFromCountsGeneric(beta_, std::get<0>(s), std::get<1>(s), std::get<2>(s), std::get<3>(s));
  }

 private:
  double beta_;
  support::Sums<CoverageQuadruple> sums_;
};

// Soft2D-F: the F-score of every item's own area triple, then the mean of the scores.
class MeanOfItemFScoresFinalStep {
 public:
  explicit MeanOfItemFScoresFinalStep(double beta) : beta_(beta) {}
  void consume(const AreaTriple& areas) {
    mean_.consume(fBetaFromCounts(beta_, std::get<0>(areas), std::get<1>(areas), std::get<2>(areas)));
  }
  MetricValue finish() const { return mean_.finish(); }

 private:
  double beta_;
  support::Mean mean_;
};

class MacroFFinalStep {
 public:
  explicit MacroFFinalStep(double beta) : beta_(beta) {}
  void consume(const ClassesInvolved& classes) { addClassesInvolved(counts_, classes); }
  MetricValue finish() const { return macroFFromClassCounts(beta_, counts_); }

 private:
  double beta_;
  MacroFClassCounts counts_;
};

class NmiFinalStep {
 public:
  void consume(const std::pair<std::string, std::string>& labels) { ++pairCounts_[labels]; }
  MetricValue finish() const { return normalizedMutualInformation(pairCounts_); }

 private:
  JointLabelCounts pairCounts_;
};

}  // namespace vantu
