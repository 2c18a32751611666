/*
 * Expands a text with brace groups into its combinations, or only counts them. The expansion is
 * recursive: each call handles the leftmost group and leaves the text after it to a nested call,
 * while the count walks the groups in a loop. Both must split on the same braces and commas, or
 * the count no longer matches the expansion.
 */
#include "data/cartesian_strings.hpp"

#include <algorithm>
#include <limits>

namespace vantu {

UnclosedBraceError::UnclosedBraceError(std::string_view text)
    : std::runtime_error("no closing \"}\" for a \"{\" in the option value `" + std::string(text) +
                         "'") {}

namespace {

std::vector<std::string_view> splitAtCommas(std::string_view inner) {
  std::vector<std::string_view> alternatives;
  std::size_t start = 0;
  for (std::size_t comma = inner.find(','); comma != std::string_view::npos;
       comma = inner.find(',', start)) {
    alternatives.push_back(inner.substr(start, comma - start));
    start = comma + 1;
  }
  // Runs even when nothing follows the last comma, so "{}" gives one empty alternative and "{1,}"
  // gives two.
  alternatives.push_back(inner.substr(start));
  return alternatives;
}

// For "a{1,2}b{x,y}" the prefix is "a", the nested call fills `tails` with "bx" and "by", and the
// loops append a1bx, a1by, a2bx, a2by. `whole` is passed down unchanged so that the error shows
// the full text.
void expandInto(std::string_view whole, std::string_view text, std::vector<std::string>& out) {
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) {
    out.emplace_back(text);
    return;
  }
  const std::string_view prefix = text.substr(0, open);
  const std::string_view rest = text.substr(open + 1);
  const std::size_t close = rest.find('}');
  if (close == std::string_view::npos) throw UnclosedBraceError(whole);

  std::vector<std::string> tails;
  expandInto(whole, rest.substr(close + 1), tails);
  for (std::string_view alternative : splitAtCommas(rest.substr(0, close))) {
    for (const std::string& tail : tails) {
      std::string expansion(prefix);
      expansion += alternative;
      expansion += tail;
      out.push_back(std::move(expansion));
    }
  }
}

}  // namespace

std::size_t cartesianExpansionCount(std::string_view whole) {
  std::size_t count = 1;
  std::string_view text = whole;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{')) {
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) throw UnclosedBraceError(whole);
    const std::string_view inner = text.substr(open + 1, close - open - 1);
    const auto alternatives = static_cast<std::size_t>(std::count(inner.begin(), inner.end(), ',')) + 1;
    // Dividing first detects an overflow before it happens; `alternatives` is at least 1, so a
    // saturated count stays saturated.
    count = count > std::numeric_limits<std::size_t>::max() / alternatives
                ? std::numeric_limits<std::size_t>::max()
                : count * alternatives;
    text.remove_prefix(close + 1);
  }
  return count;
}

std::vector<std::string> expandCartesianString(std::string_view text) {
  std::vector<std::string> expansions;
  expandInto(text, text, expansions);
  return expansions;
}

}  // namespace vantu
