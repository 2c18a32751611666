#pragma once

// The marked line-by-line command: the rows of the scored items with the words of the
// worst features coloured by their p-value.

#include <optional>
#include <string>

#include "support/terminal_colours.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// The terminal's colours, asked of "tput" (support::queryTerminalColours); plain when
// it cannot be started or talked to. Other failures pass on.
support::TerminalColours detectTerminalColours();

// --line-by-line --mark-worst-features, in this order: the terminal's colours, "Looking
// for worst features..." on standard error, the input header (NoHeaderFile), then two
// passes over the scored items. The first ranks the features of all items as
// --worst-features does with the same ordering (worst first, best first with
// --reverse-sort; --filter plays no part) and keeps the first hundred; the second prints
// the items in the run's ordering, with --filter only those that have the feature, one
// marked row each, a word coloured when its word feature is among the hundred. Each pass
// reads the data anew, except when a source is standard input: then its items are read
// and scored once, in the first pass, and kept for the second.
void runLineByLineMarked(ResultOrdering ordering, const std::optional<std::string>& featureFilter,
                         const VantuSpecification& specification, const BlackBoxDebuggingOptions& options);

}  // namespace vantu
