#pragma once

// The per-item steps of the metric kinds: pure functions from the (expected item, output
// item) pair of one line to that line's per-item value, which a final calculation or an
// aggregator folds. A step never sees the line number.

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vantu/metrics/annotations.hpp"
#include "vantu/metrics/bio.hpp"
#include "vantu/metrics/bleu.hpp"
#include "vantu/metrics/clippings.hpp"
#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/matching_specification.hpp"
#include "vantu/metrics/prob_list.hpp"
#include "vantu/metrics/precision_recall.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

// (first count, second count): edit distance and expected length for WER and CER,
// (correct, counted) for TokenAccuracy, the GLEU pair.
using CountPair = std::pair<std::int64_t, std::int64_t>;
// (matched, expected total, output total).
using CountTriple = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
// (matched weight, expected total, output total).
using WeightedTriple = std::tuple<double, std::int64_t, std::int64_t>;
// (expected coverage, output coverage, expected total, output total).
using CoverageQuadruple = std::tuple<double, double, std::int64_t, std::int64_t>;
// (intersection area, expected area, output area), exact.
using AreaTriple = std::tuple<mpz_class, mpz_class, mpz_class>;

// (hit class, expected class, output class) of Macro-F.
struct ClassesInvolved {
  ClassLabel hit;
  ClassLabel expected;
  ClassLabel output;
  friend bool operator==(const ClassesInvolved&, const ClassesInvolved&) = default;
};

// The count pair of one TokenAccuracy line, or the line's token-count mismatch. The
// mismatch is raised (OtherException "wrong number of tokens") when the pair is first
// used, so a consumer that keeps values without using them reports later line-count
// errors first.
class TokenAccuracyCounts {
 public:
  static TokenAccuracyCounts mismatch() { return TokenAccuracyCounts(std::nullopt); }
  explicit TokenAccuracyCounts(CountPair counts) : counts_(counts) {}

  const CountPair& counts() const;
  friend bool operator==(const TokenAccuracyCounts&, const TokenAccuracyCounts&) = default;

 private:
  explicit TokenAccuracyCounts(std::optional<CountPair> counts) : counts_(counts) {}
  std::optional<CountPair> counts_;
};

// |E − O| / (|E| + |O|), 0.0 when the denominator is zero.
double smapeOfPair(std::pair<double, double> pair);

// 1.0 or 0.0: an output word distribution scores its best word; an expected "1" or "0"
// accepts a single-precision number in [0.5, 1] or [0, 0.5); else the texts must be equal.
double accuracyOfPair(std::string_view expected, std::string_view output);

// (1,1,1), (0,1,0), (0,0,1) or (0,0,0) for (true, true), (true, false), (false, true),
// (false, false).
const CountTriple& fMeasureItemCounts(bool expected, bool output);

ClassesInvolved getClassesInvolved(const ClassLabel& expected, const ClassLabel& output);

// (correct, counted); "*" as a whole expected token is skipped, ";" separates the
// alternatives of an expected token. Throws OtherException "wrong number of tokens" when
// the lists differ in length.
CountPair tokenAccuracyItemCounts(const TokenList& expected, const TokenList& output);

// (matched, |E|, |O|), entities matched in span order.
CountTriple bioEntityItemCounts(const std::vector<TaggedEntity>& expected,
                                const std::vector<TaggedEntity>& output);

WeightedTriple multiLabelItemCounts(const MatchingSpecification& specification,
                                    const TokenList& expected, const TokenList& output);
WeightedTriple softFItemCounts(const std::vector<Annotation>& expected,
                               const std::vector<ObtainedAnnotation>& output);

AreaTriple soft2DItemCounts(const std::vector<LabeledClipping>& expected,
                            const std::vector<LabeledClipping>& output);

// (0.0, 0.0, |E|, |O|) when two output annotations overlap, else the covered scores.
CoverageQuadruple flcItemCounts(const std::vector<Annotation>& expected,
                                const std::vector<ObtainedAnnotation>& output);

CountPair werItemCounts(const TokenList& expected, const TokenList& output);
CountPair cerItemCounts(const CharacterList& expected, const CharacterList& output);

// The F-measure of one MultiLabel-F line: (w, |expected|, |output|) with w the best
// one-to-one matching weight under the specification; 1.0 for two empty lists.
double lineMultiLabelFMeasure(double beta, const MatchingSpecification& specification,
                              const std::vector<std::string>& expected,
                              const std::vector<std::string>& output);

// The per-line error rate of Mean/WER and Mean/CER: distance / expected length, 1.0 for
// an expected item without units.
double lineErrorRate(std::int64_t distance, std::int64_t expectedLength);
BleuItemCounts bleuStatistics(std::string_view expected, std::string_view output);
CountPair gleuStatistics(std::string_view expected, std::string_view output);
CountTriple clippEUStatistics(const std::vector<ClippingSpec>& expected,
                              const std::vector<Clipping>& output);
double mapOfPair(const FieldList& expected, const FieldList& output);

ProbabilisticMatchCounts probabilisticMultiLabelCounts(const TokenList& expected,
                                                       const std::vector<WordWithProb>& output);
ProbabilisticMatchCounts probabilisticSoftCounts(const std::vector<Annotation>& expected,
                                                 const std::vector<ObtainedAnnotation>& output);

}  // namespace vantu
