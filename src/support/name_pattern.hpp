#pragma once

// Wildcard patterns for file names: "*" matches any run of characters (the empty run
// too), a group "(a|b|c)" matches exactly one of its alternatives, taken literally, and
// every other character matches itself, letter case included. A pattern matches only a
// whole name.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantu::support {

class NamePattern {
 public:
  // Reads the pattern once; a "(" without its ")" is a program fault.
  explicit NamePattern(std::string_view pattern);

  bool matches(std::string_view name) const;

 private:
  struct Literal {
    std::string text;
  };
  struct AnyRun {};
  struct OneOf {
    std::vector<std::string> alternatives;
  };
  using Piece = std::variant<Literal, AnyRun, OneOf>;

  bool matchesFrom(std::size_t piece, std::string_view rest) const;

  std::vector<Piece> pieces_;
};

}  // namespace vantu::support
