/*
 * Reads clippings from text and compares two lists of them, by counting matches or by measuring
 * shared pixels. The item readers build on one another, from numbers to rectangles to clippings to
 * the labelled and margin forms, and move the caller's position only on success. A margin is
 * turned into an inner and an outer rectangle while reading, so matching a specification only
 * compares coordinates. For areas, each overlap found is cut out of both sides and the remainders
 * go back into the work, so that a pixel once matched is not matched again by the same pair of
 * clippings.
 */
#include "vantu/metrics/clippings.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "vantu/metrics/precision_recall.hpp"

namespace vantu {

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Consumes one expected character.
bool characterStep(std::string_view text, std::size_t& position, char expected,
                   std::string& error) {
  if (position >= text.size()) {
    error = "not enough input";
    return false;
  }
  if (text[position] != expected) {
    error = "Failed reading: satisfy";
    return false;
  }
  ++position;
  return true;
}

// Runs a sequence of steps on a copy of the position and commits it only on success, so
// that a failing reader leaves the caller's position where it was.
template <typename Steps>
auto committed(std::size_t& position, Steps steps) -> decltype(steps(position)) {
  std::size_t at = position;
  auto result = steps(at);
  // The result is tested as a bool, so the steps have to return an optional or something like it.
  // An error text they set stays set, as only the position is held back.
  if (result) position = at;
  return result;
}

// Compares before it subtracts, so 3 less a margin of 5 gives 0 and not −2. With a margin of at
// least 0 the subtraction cannot overflow.
std::int64_t minusFlooredAtZero(std::int64_t value, std::int64_t margin) {
  return value < margin ? 0 : value - margin;
}

// Gives nothing and leaves the position alone when the text is not a label, a colon and a
// clipping, so the caller can try another form from the same place.
std::optional<LabeledClipping> labelledForm(std::string_view text, std::size_t& position) {
  return committed(position, [&](std::size_t& at) -> std::optional<LabeledClipping> {
    const std::size_t labelEnd = labelRunEnd(text, at);
    // The end of the text is tested before the character there is read; an empty label, as in
    // ":1/0,0,4,4", is refused.
    if (labelEnd == at || labelEnd >= text.size() || text[labelEnd] != ':') return std::nullopt;
    std::string label(text.substr(at, labelEnd - at));
    at = labelEnd + 1;
    std::string ignored;
    std::optional<Clipping> clipping = clippingsParser(text, at, ignored);
    if (!clipping) return std::nullopt;
    return LabeledClipping{std::move(label), *clipping};
  });
}

// Corners are inclusive, so columns 0 to 5 and 5 to 9 overlap in column 5, while 0 to 4 and 5 to 9
// do not. Expects the smaller coordinates in the first corner.
bool overlapsInclusively(const Rectangle& a, const Rectangle& b) {
  return b.firstCorner.x <= a.secondCorner.x && a.firstCorner.x <= b.secondCorner.x &&
         b.firstCorner.y <= a.secondCorner.y && a.firstCorner.y <= b.secondCorner.y;
}

std::vector<LabeledClipping> piecesOf(const LabeledClipping& origin,
                                      const std::vector<Rectangle>& rectangles) {
  std::vector<LabeledClipping> pieces;
  pieces.reserve(rectangles.size());
  for (const Rectangle& rectangle : rectangles) {
    pieces.push_back(LabeledClipping{origin.label, Clipping{origin.clipping.pageNumber, rectangle}});
  }
  return pieces;
}

}  // namespace

// ---- readers ----

std::optional<Rectangle> rectangleParser(std::string_view text, std::size_t& position,
                                         std::string& error) {
  return committed(position, [&](std::size_t& at) -> std::optional<Rectangle> {
    std::int64_t coordinates[4];
    for (int i = 0; i < 4; ++i) {
      // A comma is read before each number but the first and none after the last, so what follows
      // the rectangle, such as the '/' before a margin, is left to the caller.
      if (i > 0 && !characterStep(text, at, ',', error)) return std::nullopt;
      const std::optional<std::int64_t> number = unsignedDecimalParser(text, at, error);
      if (!number) return std::nullopt;
      coordinates[i] = *number;
    }
    const auto [x0, y0, x1, y1] = coordinates;
    // Equal coordinates pass: "3,4,3,4" is a single pixel. The area and overlap code relies on
    // this order of the corners.
    if (x1 < x0 || y1 < y0) {
      error = "Failed reading: wrong coordinates";
      return std::nullopt;
    }
    return Rectangle{Point{x0, y0}, Point{x1, y1}};
  });
}

std::optional<Clipping> clippingsParser(std::string_view text, std::size_t& position,
                                        std::string& error) {
  return committed(position, [&](std::size_t& at) -> std::optional<Clipping> {
    const std::optional<std::int64_t> page = unsignedDecimalParser(text, at, error);
    // When the page number fails, the short circuit skips the '/' step, which would otherwise
    // replace the error already set.
    if (!page || !characterStep(text, at, '/', error)) return std::nullopt;
    const std::optional<Rectangle> rectangle = rectangleParser(text, at, error);
    if (!rectangle) return std::nullopt;
    return Clipping{*page, *rectangle};
  });
}

ReadResult<std::vector<Clipping>> clippingsLineParser(std::string_view text) {
  return whitespaceSeparated(&clippingsParser)(text);
}

std::optional<LabeledClipping> labeledClippingsParser(std::string_view text, std::size_t& position,
                                                      std::string& error) {
  // The labelled form goes first; if it fails, the position has not moved and the plain form
  // starts from the same byte.
  if (std::optional<LabeledClipping> labelled = labelledForm(text, position)) return labelled;
  std::string ignored;
  if (std::optional<Clipping> plain = clippingsParser(text, position, ignored)) {
    return LabeledClipping{std::nullopt, *plain};
  }
  // The errors of both attempts are dropped for this one: "5/9,0,1,1" reports this and not its
  // wrong coordinates.
  error = "Failed reading: empty";
  return std::nullopt;
}

ReadResult<std::vector<LabeledClipping>> labeledClippingsLineParser(std::string_view text) {
  return whitespaceSeparated(&labeledClippingsParser)(text);
}

std::optional<ClippingSpec> clippingSpecsParser(std::string_view text, std::size_t& position,
                                                std::string& error) {
  return committed(position, [&](std::size_t& at) -> std::optional<ClippingSpec> {
    const std::optional<Clipping> clipping = clippingsParser(text, at, error);
    if (!clipping || !characterStep(text, at, '/', error)) return std::nullopt;
    const std::optional<std::int64_t> margin = unsignedDecimalParser(text, at, error);
    if (!margin) return std::nullopt;
    // The second corner holds the larger coordinates; the first one grows no further.
    const Point& far = clipping->rectangle.secondCorner;
    // Written as a subtraction from the limit because far.x + margin could itself overflow. This
    // has to come before the rectangles are made, as growing and shrinking add the margin
    // unchecked.
    if (far.x > kLargest - *margin || far.y > kLargest - *margin) {
      error = "Failed reading: coordinates out of range";
      return std::nullopt;
    }
    // For "5/10,10,20,20/3" the inner rectangle is 13,13 to 17,17 and the outer one 7,7 to 23,23.
    return ClippingSpec{clipping->pageNumber, shrinkRectangle(*margin, clipping->rectangle),
                        growRectangle(*margin, clipping->rectangle)};
  });
}

ReadResult<std::vector<ClippingSpec>> clippingSpecsLineParser(std::string_view text) {
  return whitespaceSeparated(&clippingSpecsParser)(text);
}

// ---- clipping specifications ----

Rectangle shrinkRectangle(std::int64_t margin, const Rectangle& rectangle) {
  // The corners may cross: columns 10 to 14 with a margin of 3 become 13 to 11. That does no harm
  // in clippingMatchesSpec, which bounds each corner on its own, here 7 to 13 and 11 to 17.
  const Point& near = rectangle.firstCorner;
  const Point& far = rectangle.secondCorner;
  return Rectangle{Point{near.x + margin, near.y + margin},
                   Point{minusFlooredAtZero(far.x, margin), minusFlooredAtZero(far.y, margin)}};
}

Rectangle growRectangle(std::int64_t margin, const Rectangle& rectangle) {
  const Point& near = rectangle.firstCorner;
  const Point& far = rectangle.secondCorner;
  return Rectangle{Point{minusFlooredAtZero(near.x, margin), minusFlooredAtZero(near.y, margin)},
                   Point{far.x + margin, far.y + margin}};
}

// ---- ClippEU ----

bool clippingMatchesSpec(const ClippingSpec& spec, const Clipping& clipping) {
  if (spec.pageNumber != clipping.pageNumber) return false;
  // Both orders are needed: for a first corner the outer rectangle has the smaller value, for a
  // second corner the larger. With a margin of 0 the two coincide and only an equal coordinate
  // passes.
  const auto between = [](std::int64_t c, std::int64_t i, std::int64_t o) {
    return (i <= c && c <= o) || (o <= c && c <= i);
  };
  const Rectangle& c = clipping.rectangle;
  const Rectangle& i = spec.innerRectangle;
  const Rectangle& o = spec.outerRectangle;
  return between(c.firstCorner.x, i.firstCorner.x, o.firstCorner.x) &&
         between(c.firstCorner.y, i.firstCorner.y, o.firstCorner.y) &&
         between(c.secondCorner.x, i.secondCorner.x, o.secondCorner.x) &&
         between(c.secondCorner.y, i.secondCorner.y, o.secondCorner.y);
}

ClippEUCounts clippEUItemCounts(const std::vector<ClippingSpec>& specs,
                                const std::vector<Clipping>& clippings) {
  // Pairing greedily could count too few: if clipping A fits specifications 1 and 2 but B fits
  // only 1, giving 1 to A would leave B unmatched.
  const std::size_t matched = maxMatchingSize(&clippingMatchesSpec, specs, clippings);
  return ClippEUCounts{static_cast<std::int64_t>(matched), static_cast<std::int64_t>(specs.size()),
                       static_cast<std::int64_t>(clippings.size())};
}

// ---- areas and intersections ----

mpz_class rectangleArea(const Rectangle& rectangle) {
  // The sides are widened before the subtraction: a side can span the whole 64-bit range.
  const auto side = [](std::int64_t from, std::int64_t to) -> mpz_class {
    // The declared return type matters: gmpxx arithmetic yields an expression that refers to its
    // operands, and a deduced type would let it outlive these temporaries. The 1 is added because
    // both ends are covered.
    return mpz_class(static_cast<long>(to)) - mpz_class(static_cast<long>(from)) + 1;
  };
  return mpz_class(side(rectangle.firstCorner.x, rectangle.secondCorner.x) *
                   side(rectangle.firstCorner.y, rectangle.secondCorner.y));
}

mpz_class totalClippingArea(const std::vector<LabeledClipping>& clippings) {
  mpz_class total = 0;
  for (const LabeledClipping& clipping : clippings) total += rectangleArea(clipping.clipping.rectangle);
  return total;
}

// Cutting 3,3 to 5,5 out of 0,0 to 9,9 gives pieces of 9 and 12 pixels above and below and strips
// of 30 and 40 left and right: 91, which with the 9 of the overlap makes 100. An overlap equal to
// the rectangle leaves no pieces.
std::vector<Rectangle> rectangleMinusOverlap(const Rectangle& overlap, const Rectangle& rectangle) {
  const Point& o0 = overlap.firstCorner;
  const Point& o1 = overlap.secondCorner;
  const Point& r0 = rectangle.firstCorner;
  const Point& r1 = rectangle.secondCorner;
  std::vector<Rectangle> pieces;
  // Each piece exists only when it is not empty; testing that first keeps the ±1 of its
  // corner within the coordinate range.
  if (o0.x <= o1.x && r0.y < o0.y) pieces.push_back({{o0.x, r0.y}, {o1.x, o0.y - 1}});
  if (o0.x <= o1.x && o1.y < r1.y) pieces.push_back({{o0.x, o1.y + 1}, {o1.x, r1.y}});
  if (r0.y <= r1.y && r0.x < o0.x) pieces.push_back({{r0.x, r0.y}, {o0.x - 1, r1.y}});
  if (r0.y <= r1.y && o1.x < r1.x) pieces.push_back({{o1.x + 1, r0.y}, {r1.x, r1.y}});
  return pieces;
}

std::optional<OverlapWithRemainders> overlapWithRemainders(const LabeledClipping& a,
                                                           const LabeledClipping& b) {
  // Two absent labels compare equal, but an absent label does not match a present one.
  if (a.label != b.label || a.clipping.pageNumber != b.clipping.pageNumber) return std::nullopt;
  const Rectangle& ra = a.clipping.rectangle;
  const Rectangle& rb = b.clipping.rectangle;
  if (!overlapsInclusively(ra, rb)) return std::nullopt;
  const Rectangle overlap{
      Point{std::max(ra.firstCorner.x, rb.firstCorner.x), std::max(ra.firstCorner.y, rb.firstCorner.y)},
      Point{std::min(ra.secondCorner.x, rb.secondCorner.x),
            std::min(ra.secondCorner.y, rb.secondCorner.y)}};
  // Both remainders can take label and page from `a`, since those of `b` were found equal above.
  return OverlapWithRemainders{overlap, piecesOf(a, rectangleMinusOverlap(overlap, ra)),
                               piecesOf(a, rectangleMinusOverlap(overlap, rb))};
}

FirstOverlap findFirstOverlap(const LabeledClipping& piece, std::vector<LabeledClipping> others) {
  for (std::size_t i = 0; i < others.size(); ++i) {
    std::optional<OverlapWithRemainders> found = overlapWithRemainders(piece, others[i]);
    if (!found) continue;
    // erase returns the place after the removed element, so the remainders go in where it stood
    // and the order of the search is kept. An element covered entirely just disappears.
    const auto at = others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    others.insert(at, found->remainderOfSecond.begin(), found->remainderOfSecond.end());
    return FirstOverlap{found->overlap, std::move(found->remainderOfFirst), std::move(others)};
  }
  // No remainder is handed back although the piece is still whole: it has been compared with all
  // the others, and returning it would make matchOverlaps try it forever.
  return FirstOverlap{std::nullopt, {}, std::move(others)};
}

std::vector<std::optional<Rectangle>> matchOverlaps(const std::vector<LabeledClipping>& first,
                                                    const std::vector<LabeledClipping>& second) {
  // The work list is kept reversed, so that its front is the back of the vector.
  std::vector<LabeledClipping> work(first.rbegin(), first.rend());
  std::vector<LabeledClipping> pool = second;
  std::vector<std::optional<Rectangle>> steps;
  while (!work.empty()) {
    const LabeledClipping piece = std::move(work.back());
    work.pop_back();
    FirstOverlap found = findFirstOverlap(piece, std::move(pool));
    // A piece without an overlap also leaves an entry, an empty one.
    steps.push_back(found.overlap);
    // Inserted in reverse so that the first remainder ends up at the back and is taken next, ahead
    // of the clippings still waiting. The loop ends because each step either drops a piece or
    // removes at least one pixel from both sides.
    work.insert(work.end(), found.remainderOfPiece.rbegin(), found.remainderOfPiece.rend());
    // The pool was moved into the call, so it has to be taken back before the next step.
    pool = std::move(found.updatedOthers);
  }
  return steps;
}

mpz_class intersectionArea(const std::vector<LabeledClipping>& first,
                           const std::vector<LabeledClipping>& second) {
  mpz_class total = 0;
  // One clipping of columns 0 to 3 in row 0 against two of columns 0 to 1 and 2 to 3 takes two
  // steps of 2 pixels, 4 in all. Against two copies of itself it also gives 4, as the second copy
  // finds no piece left.
  for (const std::optional<Rectangle>& overlap : matchOverlaps(first, second)) {
    if (overlap) total += rectangleArea(*overlap);
  }
  return total;
}

}  // namespace vantu
