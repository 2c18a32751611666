/*
 * Reads a wildcard pattern once into a list of pieces and matches names against it by
 * backtracking. Each piece takes a prefix of what is left of the name and hands the remainder to
 * the next piece; when that fails, the piece tries another prefix if it has one.
 */
#include "support/name_pattern.hpp"

#include "support/fatal.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"

namespace vantu::support {

NamePattern::NamePattern(std::string_view pattern) {
  std::size_t position = 0;
  while (position < pattern.size()) {
    const char c = pattern[position];
    if (c == '*') {
      pieces_.emplace_back(AnyRun{});
      ++position;
    } else if (c == '(') {
      const std::size_t close = pattern.find(')', position);
      if (close == std::string_view::npos) fatal("unclosed group in the name pattern " + std::string(pattern));
      OneOf group;
      for (const std::string_view alternative : splitAt(pattern.substr(position + 1, close - position - 1), '|')) {
        group.alternatives.emplace_back(alternative);
      }
      pieces_.emplace_back(std::move(group));
      position = close + 1;
    } else {
      const std::size_t end = pattern.find_first_of("*(", position);
      // Without a further "*" or "(", `end` is npos and substr cuts the count to what is left. A
      // ")" outside a group is plain text.
      pieces_.emplace_back(Literal{std::string(pattern.substr(position, end - position))});
      position = end == std::string_view::npos ? pattern.size() : end;
    }
  }
}

bool NamePattern::matches(std::string_view name) const { return matchesFrom(0, name); }

bool NamePattern::matchesFrom(std::size_t piece, std::string_view rest) const {
  if (piece == pieces_.size()) return rest.empty();
  const auto restMatchesAfter = [&](std::size_t length) {
    return matchesFrom(piece + 1, rest.substr(length));
  };
  return std::visit(
      Overloaded{
          [&](const Literal& literal) { return rest.starts_with(literal.text) && restMatchesAfter(literal.text.size()); },
          [&](const AnyRun&) {
            // Tries the shortest run first and goes up to the whole rest, so a final "*" can take
            // everything.
            for (std::size_t length = 0; length <= rest.size(); ++length) {
              if (restMatchesAfter(length)) return true;
            }
            return false;
          },
          [&](const OneOf& group) {
            for (const std::string& alternative : group.alternatives) {
              // An alternative that fits does not decide yet: with (a|ab)c and the name abc, "a"
              // leaves "bc", which fails, and "ab" then succeeds.
              if (rest.starts_with(alternative) && restMatchesAfter(alternative.size())) return true;
            }
            return false;
          },
      },
      pieces_[piece]);
}

}  // namespace vantu::support
