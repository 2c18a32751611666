#pragma once

// Applying an evaluation scheme: its preprocessing operations to a text (UTF-8), and the
// scheme to a data source. The regular-expression operations match bytes; every piece
// of text cut out of the bytes is decoded leniently, each bad byte becoming U+FFFD. A
// search that the matcher cannot complete throws support::RegexLimitExceeded: it never
// counts as no match.

#include <string>
#include <string_view>
#include <vector>

#include "support/regex.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"

namespace vantu {

// The scheme's operations applied in order; the metric plays no part.
std::string applyEvaluationScheme(const EvaluationScheme& scheme, std::string_view text);
std::string applyOperations(const std::vector<PreprocessingOperation>& operations, std::string_view text);
// The operations that leave the text as it is (N, P and f) hand it back without a copy.
std::string applyPreprocessingOperation(const PreprocessingOperation& operation, std::string text);

// Appends every whole match of `regex` in `text`, in order (what the "m" operation keeps),
// each bad byte of a match as U+FFFD. Each search starts at the furthest end of the
// previous match and its groups; after an empty match the search is retried there for a
// non-empty match only and otherwise moves on by one character, so it always ends.
void appendAllMatches(const support::Regex& regex, std::string_view text, std::string& out);

// Every match of the expression replaced by the replacement with its references
// ("\N": the whole match for 0, group N otherwise, nothing for a group the match does
// not have) expanded. Inserted text is never searched again. An empty match replaced
// by an empty text ends the substitution; after any other empty match the search
// moves on, so the substitution always ends.
std::string applySubstitution(const CompiledRegex& expression, std::string_view replacement, std::string_view text);

// The data source whose preprocessing first applies the scheme's operations, then the
// previous preprocessing, and whose filter is the scheme's (replacing the previous one).
// Everything else is unchanged. Touches no file.
DataSource applySchemeToDataSource(const EvaluationScheme& scheme, const DataSource& dataSource);

}  // namespace vantu
