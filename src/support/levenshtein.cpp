#include "support/levenshtein.hpp"

#include "support/utf8.hpp"

namespace vantu::support {

std::size_t levenshteinCodePoints(std::string_view a, std::string_view b) {
  const std::u32string left = decodeUtf8Lenient(a);
  const std::u32string right = decodeUtf8Lenient(b);
  std::u32string_view x(left), y(right);
  // A common prefix or suffix never needs an edit.
  while (!x.empty() && !y.empty() && x.front() == y.front()) {
    x.remove_prefix(1);
    y.remove_prefix(1);
  }
  while (!x.empty() && !y.empty() && x.back() == y.back()) {
    x.remove_suffix(1);
    y.remove_suffix(1);
  }
  return levenshtein<char32_t>(std::span<const char32_t>(x.data(), x.size()),
                               std::span<const char32_t>(y.data(), y.size()));
}

}  // namespace vantu::support
