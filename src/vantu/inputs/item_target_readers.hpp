#pragma once

// Pieces of the metric dispatch that live beside the item streams: four item parsers that
// never fail, the sum of BLEU statistics, the number of entries of a map, the CharMatch
// step and final value, and the failure of an unsupported Mean.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vantu/metrics/bleu.hpp"
#include "vantu/metrics/char_match.hpp"
#include "vantu/metrics/number_readers.hpp"
#include "vantu/inputs/selector.hpp"

namespace vantu {

// --- Item parsers (every target parses) ----------------------------------------------

// A raw text's words (split at the white space of support::isWordSeparatorSpace, no empty
// words); selected JSON texts as they are, one word each.
ReadResult<std::vector<std::string>> itemTargetAsWords(const ItemTarget& target);
// A raw text's words with a probability of at least 0.5 (a bare word counts 1.0), in
// order; selected JSON texts as they are (no probabilities read).
ReadResult<std::vector<std::string>> itemTargetAsLikelyWords(const ItemTarget& target);
// The code points of the target's text (selected texts joined with single spaces),
// decoded leniently.
ReadResult<std::u32string> itemTargetAsString(const ItemTarget& target);
// The target's text (selected texts joined with single spaces).
ReadResult<std::string> itemTargetAsText(const ItemTarget& target);

// --- Sums ----------------------------------------------------------------------------

// Sums the nine BLEU statistics component by component from the start values.
class BleuStatisticsSink {
 public:
  explicit BleuStatisticsSink(BleuItemCounts start = {}) : sums_(start) {}
  void consume(const BleuItemCounts& item);
  const BleuItemCounts& finish() const { return sums_; }

 private:
  BleuItemCounts sums_;
};

// (The gathering of the per-item results of the probabilistic F-measures,
// ProbabilisticFMeasureAccumulator, lives beside its user in vantu/runners.hpp.)

// The number of entries of a map (the number of classes of Macro-F).
template <typename Map>
std::int64_t hashMapSize(const Map& map) {
  return static_cast<std::int64_t>(map.size());
}

// --- CharMatch -----------------------------------------------------------------------

// The CharMatch counts of one line's input, expected and output characters; the line
// number plays no part.
CharMatchCounts charMatchCountsOfItem(std::uint32_t lineNumber, const std::u32string& input,
                                      const std::u32string& expected, const std::u32string& output);
// Sums the counts component by component from zeros.
CharMatchCounts addCharMatchCounts(const CharMatchCounts& a, const CharMatchCounts& b);
// F0.5 of the summed counts (fBetaFromCounts): P = correct / output (1.0 for 0),
// R = correct / expected (1.0 for 0), 0.0 when the denominator is 0.
double charMatchFMeasure(const CharMatchCounts& counts);

// --- Failures ------------------------------------------------------------------------
// (logLossToLikelihood lives beside its user, the hashed log-loss runner, in
// vantu/runners.hpp.)

// Mean of a metric other than WER, CER and MultiLabel-F (std::runtime_error).
[[noreturn]] void meanMetricError();

}  // namespace vantu
