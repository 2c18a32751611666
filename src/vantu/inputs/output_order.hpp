#pragma once

// The order in which the results of several outputs are listed: the natural
// (number-aware) order of the outputs' sources.

#include <compare>
#include <string_view>
#include <utility>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "vantu/results.hpp"

namespace vantu {

// Natural (number-aware) order of two texts, characters compared by code point (no case
// folding). Runs of digits that do not begin with "0" compare as numbers (the longer run
// is greater; equal lengths compare by their first differing digit). Where a run begins
// with "0" in either text, digits compare one by one from the left, the first difference
// deciding; a run that ends there is less than one that goes on.
std::strong_ordering naturalOrder(std::string_view a, std::string_view b);

// An output's source with the results computed for it.
using OutputResults = std::pair<SmartSourceSpec, std::vector<MetricOutput>>;

// The natural order of the text forms (showSmartSourceSpec) of the two sources; the
// results play no part.
std::strong_ordering compareOutputsNaturally(const OutputResults& a, const OutputResults& b);

}  // namespace vantu
