#include "data/statistics/edit_distance.hpp"

#include <cstddef>

#include "support/levenshtein.hpp"

namespace vantu {
namespace {

// A common prefix or suffix never takes part in an edit, so it is cut off before the
// quadratic part runs; the distance stays the same.
template <typename T>
std::size_t distanceWithoutCommonEnds(std::span<const T> a, std::span<const T> b) {
  while (!a.empty() && !b.empty() && a.front() == b.front()) {
    a = a.subspan(1);
    b = b.subspan(1);
  }
  while (!a.empty() && !b.empty() && a.back() == b.back()) {
    a = a.first(a.size() - 1);
    b = b.first(b.size() - 1);
  }
  return support::levenshtein<T>(a, b);
}

template <typename T>
EditDistanceWithLength withLength(std::span<const T> expected, std::span<const T> output) {
  return {static_cast<std::int64_t>(distanceWithoutCommonEnds(expected, output)),
          static_cast<std::int64_t>(expected.size())};
}

}  // namespace

EditDistanceWithLength editDistanceWithLength(std::span<const std::string> expected,
                                              std::span<const std::string> output) {
  return withLength(expected, output);
}

EditDistanceWithLength editDistanceWithLength(std::u32string_view expected,
                                              std::u32string_view output) {
  return withLength(std::span<const char32_t>(expected.data(), expected.size()),
                    std::span<const char32_t>(output.data(), output.size()));
}

}  // namespace vantu
