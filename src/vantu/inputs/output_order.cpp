#include "vantu/inputs/output_order.hpp"

#include <optional>

#include "support/utf8.hpp"

namespace vantu {

namespace {

// Bytes of UTF-8 compare in the order of the code points they encode.
std::strong_ordering compareCharacters(char a, char b) {
  return static_cast<unsigned char>(a) <=> static_cast<unsigned char>(b);
}

// Walks two texts in step from i and j; the character at a position past the end of its
// text counts as ended.
struct NaturalWalk {
  std::string_view a;
  std::string_view b;
  std::size_t i = 0;
  std::size_t j = 0;

  bool aEnded() const { return i >= a.size(); }
  bool bEnded() const { return j >= b.size(); }
  bool aDigit() const { return !aEnded() && support::isAsciiDigit(a[i]); }
  bool bDigit() const { return !bEnded() && support::isAsciiDigit(b[j]); }
  void advance() {
    ++i;
    ++j;
  }

  // Runs of digits with a leading zero: digit by digit from the left, the first difference
  // decides; a run that ends before the other is less. Both runs ending together leave the
  // walk at the characters after them, with no decision.
  std::optional<std::strong_ordering> compareLeadingZeroRuns() {
    for (;; advance()) {
      if (!aDigit() && !bDigit()) return std::nullopt;
      if (!aDigit()) return std::strong_ordering::less;
      if (!bDigit()) return std::strong_ordering::greater;
      if (a[i] != b[j]) return compareCharacters(a[i], b[j]);
    }
  }

  // Runs of digits compared as numbers: the longer run is greater; for equal lengths the
  // first differing digit is the tie-break.
  std::optional<std::strong_ordering> compareNumberRuns() {
    std::strong_ordering tieBreak = std::strong_ordering::equal;
    for (;; advance()) {
      if (aEnded() && bEnded()) return tieBreak;
      if (aEnded()) return std::strong_ordering::less;
      if (bEnded()) return std::strong_ordering::greater;
      if (aDigit() != bDigit()) return aDigit() ? std::strong_ordering::greater : std::strong_ordering::less;
      if (!aDigit()) {
        if (tieBreak != 0) return tieBreak;
        return std::nullopt;
      }
      if (tieBreak == 0) tieBreak = compareCharacters(a[i], b[j]);
    }
  }
};

}  // namespace

std::strong_ordering naturalOrder(std::string_view a, std::string_view b) {
  NaturalWalk walk{a, b};
  for (;;) {
    if (walk.aEnded() && walk.bEnded()) return std::strong_ordering::equal;
    if (walk.aEnded()) return std::strong_ordering::less;
    if (walk.bEnded()) return std::strong_ordering::greater;
    const char ca = a[walk.i];
    const char cb = b[walk.j];
    if (walk.aDigit() && walk.bDigit()) {
      const std::optional<std::strong_ordering> decided =
          (ca == '0' || cb == '0') ? walk.compareLeadingZeroRuns() : walk.compareNumberRuns();
      if (decided) return *decided;
      continue;
    }
    if (ca != cb) return compareCharacters(ca, cb);
    walk.advance();
  }
}

std::strong_ordering compareOutputsNaturally(const OutputResults& a, const OutputResults& b) {
  return naturalOrder(showSmartSourceSpec(a.first), showSmartSourceSpec(b.first));
}

}  // namespace vantu
