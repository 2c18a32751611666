#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantu {

// The per-item result of the error rates: the unit-cost edit distance between the
// expected sequence and the output sequence, and the length of the expected one.
struct EditDistanceWithLength {
  std::int64_t distance = 0;
  std::int64_t expectedLength = 0;

  friend bool operator==(const EditDistanceWithLength&, const EditDistanceWithLength&) = default;
};

// Levenshtein distance (insertion, deletion, substitution, each costing 1; no
// transposition) between `expected` and `output`, with the length of `expected`.
// Words are equal only when their bytes are equal (no case folding, no normalisation).
// The expected item goes first: only its length is returned.
EditDistanceWithLength editDistanceWithLength(std::span<const std::string> expected,
                                              std::span<const std::string> output);

// The same over code points, for the character error rate.
EditDistanceWithLength editDistanceWithLength(std::u32string_view expected,
                                              std::u32string_view output);

}  // namespace vantu
