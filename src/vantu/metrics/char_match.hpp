#pragma once

// The per-item counts of CharMatch: character edits that a system makes to its input,
// measured against the edits of the reference correction.

#include <cstdint>
#include <string_view>

namespace vantu {

struct CharMatchCounts {
  std::int64_t correct = 0;   // the output's edits that agree with the expected correction
  std::int64_t expected = 0;  // edits from the input to the expected text
  std::int64_t output = 0;    // edits from the input to the output
  friend bool operator==(const CharMatchCounts&, const CharMatchCounts&) = default;
};

// With E = d(input, expected), O = d(input, output) and D = d(output, expected), where d is
// the Levenshtein distance over code points: correct = min(E, max(0, floor((E + O − D) / 2))).
CharMatchCounts charMatchItemCounts(std::string_view input, std::string_view expected,
                                    std::string_view output);

// Sums the counts component by component.
CharMatchCounts addCharMatchCounts(const CharMatchCounts& a, const CharMatchCounts& b);
// F0.5 of the summed counts (fBetaFromCounts): P = correct / output (1.0 for 0),
// R = correct / expected (1.0 for 0), 0.0 when the denominator is 0.
double charMatchFMeasure(const CharMatchCounts& counts);

}  // namespace vantu
