#pragma once

// Per-item statistics of BLEU and GLEU, taken straight from the texts of an item. The
// expected text holds the references, one per TAB-separated field; the tokens of a text
// are its maximal runs of characters other than word-separator white space (those of
// parseTokens). Tokens are compared by exact equality of their bytes (no case folding or
// normalisation); an n-gram of order n (1 to 4) is a window of n consecutive tokens, and
// a sequence of length L has max(0, L - n + 1) of them.
//
// The tokens are views into the texts and the n-grams small integers; every buffer is the
// calling thread's own and kept from item to item, so that an item allocates nothing once
// the thread has seen items as long as it. The thread keeps the references of its last
// item split, so that several outputs of one item, taken one after another, split them
// once; where items have several outputs it keeps their n-grams counted as well, and each
// output then counts only its own. Any number of threads may take statistics at once.

#include <array>
#include <cstdint>
#include <string_view>

namespace vantu {

// The nine BLEU statistics of one item, summed position by position over a test set:
//   [0..3] clipped matches of orders 1 to 4,
//   [4]    the closest reference length,
//   [5]    c, the output length,
//   [6..8] max(0, c - 1), max(0, c - 2), max(0, c - 3): the output n-grams of orders 2 to 4.
using BleuItemCounts = std::array<std::int64_t, 9>;

// The GLEU pair (M, D) of one item: the matching n-grams of orders 1 to 4 together and
// the denominator, both of the one reference that suits the output best.
using GleuItemCounts = std::array<std::int64_t, 2>;

// An output n-gram is clipped by the least count among the references that contain it
// at least once; references without it do not lower the bound. The closest reference
// length is the one nearest to the output length, the shorter one on a tie of
// distances.
BleuItemCounts bleuItemCounts(std::string_view references, std::string_view output);

// For each reference, M is the sum over orders 1 to 4 of the clipped matches against that
// reference alone, and D the larger of the reference's and the output's n-gram totals.
// The pair with the greatest ratio M / D (1.0 when D is 0) is chosen, the last such one
// on ties.
GleuItemCounts gleuItemCounts(std::string_view references, std::string_view output);

}  // namespace vantu
