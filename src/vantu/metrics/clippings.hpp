#pragma once

// Clippings: rectangles on numbered document pages, their text readers, the ClippEU
// per-item counts and the pixel areas of Soft2D-F.
//
// Every reader below is an item reader in the sense of number_readers.hpp:
//   std::optional<T> reader(std::string_view text, std::size_t& position, std::string& error)
// It reads from byte `position` of `text`, skipping nothing before its item; on success it
// moves `position` just past what it consumed, on failure it leaves `position` where it was
// and sets `error`. The line readers take the whole text of one item and require its end.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantu/metrics/number_readers.hpp"

namespace vantu {

struct Point {
  std::int64_t x;
  std::int64_t y;
  friend bool operator==(const Point&, const Point&) = default;
};

// Two corners in inclusive pixel coordinates: the rectangle covers the columns
// firstCorner.x to secondCorner.x and the rows firstCorner.y to secondCorner.y. The readers
// only make rectangles whose first corner holds the smaller coordinate on each axis.
struct Rectangle {
  Point firstCorner;
  Point secondCorner;
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

struct Clipping {
  std::int64_t pageNumber;
  Rectangle rectangle;
  friend bool operator==(const Clipping&, const Clipping&) = default;
};

// A clipping that may carry a label, written "LABEL:PAGE/X0,Y0,X1,Y1". A present label is
// never empty and holds neither ':' nor white space.
struct LabeledClipping {
  std::optional<std::string> label;
  Clipping clipping;
  friend bool operator==(const LabeledClipping&, const LabeledClipping&) = default;
};

// One expected clipping P/X0,Y0,X1,Y1/M with its margin of error M, as the two
// rectangles between which an obtained clipping must lie.
struct ClippingSpec {
  std::int64_t pageNumber;
  // The clipping shrunk by M: (X0 + M, Y0 + M) to (X1 − M, Y1 − M), the last two at least
  // 0. Its corners cross on an axis where 2M exceeds the clipping's extent.
  Rectangle innerRectangle;
  // The clipping grown by M: (X0 − M, Y0 − M), both at least 0, to (X1 + M, Y1 + M).
  Rectangle outerRectangle;
  friend bool operator==(const ClippingSpec&, const ClippingSpec&) = default;
};

// ---- readers ----

// "X0,Y0,X1,Y1". Fails with "Failed reading: wrong coordinates" when X1 < X0 or Y1 < Y0.
std::optional<Rectangle> rectangleParser(std::string_view text, std::size_t& position,
                                         std::string& error);

// "PAGE/X0,Y0,X1,Y1".
std::optional<Clipping> clippingsParser(std::string_view text, std::size_t& position,
                                        std::string& error);

// A whole line of clippings separated by blanks (SPACE or TAB), possibly none.
ReadResult<std::vector<Clipping>> clippingsLineParser(std::string_view text);

// "LABEL:PAGE/X0,Y0,X1,Y1" when that form can be read, else "PAGE/X0,Y0,X1,Y1"; when
// neither can, fails with "Failed reading: empty".
std::optional<LabeledClipping> labeledClippingsParser(std::string_view text, std::size_t& position,
                                                      std::string& error);

ReadResult<std::vector<LabeledClipping>> labeledClippingsLineParser(std::string_view text);

// "P/X0,Y0,X1,Y1/M". Also fails, with "Failed reading: coordinates out of range", when a
// corner grown or shrunk by the margin leaves the 64-bit range.
std::optional<ClippingSpec> clippingSpecsParser(std::string_view text, std::size_t& position,
                                                std::string& error);

ReadResult<std::vector<ClippingSpec>> clippingSpecsLineParser(std::string_view text);

// ---- clipping specifications ----

// The first corner moved by +margin, the second by −margin and floored at 0. The caller
// keeps every sum within the 64-bit range (clippingSpecsParser checks it).
Rectangle shrinkRectangle(std::int64_t margin, const Rectangle& rectangle);

// The first corner moved by −margin and floored at 0, the second by +margin.
Rectangle growRectangle(std::int64_t margin, const Rectangle& rectangle);

// ---- ClippEU ----

// Same page, and each coordinate of the clipping between the same coordinate of the inner
// and of the outer rectangle (both included, whichever is smaller).
bool clippingMatchesSpec(const ClippingSpec& spec, const Clipping& clipping);

struct ClippEUCounts {
  std::int64_t matched = 0;
  std::int64_t expectedCount = 0;
  std::int64_t obtainedCount = 0;
  friend bool operator==(const ClippEUCounts&, const ClippEUCounts&) = default;
};

// matched is the size of a maximum one-to-one matching of specifications with clippings
// along clippingMatchesSpec.
ClippEUCounts clippEUItemCounts(const std::vector<ClippingSpec>& specs,
                                const std::vector<Clipping>& clippings);

// ---- areas and intersections (Soft2D-F) ----

// (X1 − X0 + 1) × (Y1 − Y0 + 1), exact.
mpz_class rectangleArea(const Rectangle& rectangle);

// The sum of the areas of the clippings, overlaps and repeats counted as often as they occur.
mpz_class totalClippingArea(const std::vector<LabeledClipping>& clippings);

// The parts of `rectangle` outside `overlap` (which lies inside it), as at most four pieces
// that cover them exactly once: above and below the overlap within its columns, then the
// full-height strips left and right of it.
std::vector<Rectangle> rectangleMinusOverlap(const Rectangle& overlap, const Rectangle& rectangle);

struct OverlapWithRemainders {
  Rectangle overlap;
  std::vector<LabeledClipping> remainderOfFirst;
  std::vector<LabeledClipping> remainderOfSecond;
};

// The shared rectangle of two clippings with equal labels on the same page, with what is
// left of each; nothing when they share no pixel.
std::optional<OverlapWithRemainders> overlapWithRemainders(const LabeledClipping& a,
                                                           const LabeledClipping& b);

struct FirstOverlap {
  std::optional<Rectangle> overlap;
  std::vector<LabeledClipping> remainderOfPiece;
  std::vector<LabeledClipping> updatedOthers;
};

// The overlap of `piece` with the first of `others` it shares pixels with; that element is
// replaced, in place, by its remainder. Without any overlap: no overlap, no remainder and
// `others` unchanged.
FirstOverlap findFirstOverlap(const LabeledClipping& piece, std::vector<LabeledClipping> others);

// One entry per matching step: each clipping of `first` (and each remainder of one) in turn
// takes its first overlap with what is still unmatched of `second`.
std::vector<std::optional<Rectangle>> matchOverlaps(const std::vector<LabeledClipping>& first,
                                                    const std::vector<LabeledClipping>& second);

// Every pixel of a page under one label counts the smaller of how many clippings of each
// list cover it.
mpz_class intersectionArea(const std::vector<LabeledClipping>& first,
                           const std::vector<LabeledClipping>& second);

}  // namespace vantu
