#pragma once

// Readers of an item target that never fail on its text: its words, its likely labels,
// its characters and its text.

#include <string>
#include <string_view>
#include <vector>

#include "vantu/inputs/selector.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {

// A raw item: its words with probabilities (a bare word has probability 1.0), keeping
// the words whose probability is at least 0.5, in order. Selected JSON texts: the texts
// themselves, unchanged.
std::vector<std::string> outputItemLabels(const ItemTarget& target);

// A raw text's words (split at the white space of support::isWordSeparatorSpace, no empty
// words); selected JSON texts as they are, one word each.
ReadResult<std::vector<std::string>> itemTargetAsWords(const ItemTarget& target);
// The same readers of a raw item's text.
ReadResult<std::vector<std::string>> textAsWords(std::string_view text);
ReadResult<std::vector<std::string>> textAsLikelyWords(std::string_view text);
ReadResult<std::u32string> textAsString(std::string_view text);
// outputItemLabels as an item parser.
ReadResult<std::vector<std::string>> itemTargetAsLikelyWords(const ItemTarget& target);
// The code points of the target's text (selected texts joined with single spaces),
// decoded leniently.
ReadResult<std::u32string> itemTargetAsString(const ItemTarget& target);
// The target's text (selected texts joined with single spaces).
ReadResult<std::string> itemTargetAsText(const ItemTarget& target);

}  // namespace vantu
