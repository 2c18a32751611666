#include "data/cartesian_strings.hpp"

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
  alternatives.push_back(inner.substr(start));
  return alternatives;
}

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

std::vector<std::string> expandCartesianString(std::string_view text) {
  std::vector<std::string> expansions;
  expandInto(text, text, expansions);
  return expansions;
}

}  // namespace vantu
