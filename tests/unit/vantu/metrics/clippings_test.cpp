/*
 * Checks the readers of clippings, labelled clippings and clipping specifications, then the
 * ClippEU counts and the pixel areas computed from them. Each format has a parser that reads one
 * item at a position and a line parser that returns all items of a line or a ReadFailure. The
 * metric tests write their inputs as text and read them through the helpers labelled, specs and
 * clippings, so a broken line parser makes them fail too. Numbers at the edge of the 64-bit range
 * recur, and areas beyond it are compared with mpz_class values.
 */
#include "vantu/metrics/clippings.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <variant>

namespace vantu {

// The printers stand in vantu, outside the unnamed namespace, because GoogleTest looks them up by
// the namespace of the printed type.
void PrintTo(const Rectangle& r, std::ostream* out) {
  *out << "(" << r.firstCorner.x << "," << r.firstCorner.y << ")-(" << r.secondCorner.x << ","
       << r.secondCorner.y << ")";
}
void PrintTo(const Clipping& c, std::ostream* out) {
  *out << "page " << c.pageNumber << " ";
  PrintTo(c.rectangle, out);
}
void PrintTo(const LabeledClipping& c, std::ostream* out) {
  *out << (c.label ? *c.label : "(no label)") << " ";
  PrintTo(c.clipping, out);
}
void PrintTo(const ClippingSpec& s, std::ostream* out) {
  *out << "page " << s.pageNumber << " inner ";
  PrintTo(s.innerRectangle, out);
  *out << " outer ";
  PrintTo(s.outerRectangle, out);
}
void PrintTo(const ClippEUCounts& c, std::ostream* out) {
  *out << "(" << c.matched << ", " << c.expectedCount << ", " << c.obtainedCount << ")";
}

namespace {

// Unwraps a line that a test needs to be readable. ADD_FAILURE is used because the ASSERT macros
// return without a value and cannot stand in a function that returns a vector. The test is marked
// as failed but goes on with an empty list.
template <typename T>
std::vector<T> readOrFail(const ReadResult<std::vector<T>>& result, const std::string& text) {
  if (const auto* failure = std::get_if<ReadFailure>(&result)) {
    ADD_FAILURE() << "cannot read `" << text << "`: " << failure->message;
    return {};
  }
  return std::get<std::vector<T>>(result);
}

std::vector<LabeledClipping> labelled(const std::string& line) {
  return readOrFail(labeledClippingsLineParser(line), line);
}

std::vector<ClippingSpec> specs(const std::string& line) {
  return readOrFail(clippingSpecsLineParser(line), line);
}

std::vector<Clipping> clippings(const std::string& line) {
  return readOrFail(clippingsLineParser(line), line);
}

// Takes the page, then x and y of the first corner, then of the second. Nothing checks their order
// here.
Clipping clipping(std::int64_t page, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                  std::int64_t y1) {
  return Clipping{page, Rectangle{{x0, y0}, {x1, y1}}};
}

// The largest coordinate the readers accept, 9223372036854775807.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// ---- clippings ----

TEST(ClippingsLineParser, ReadsClippingsSeparatedByBlanks) {
  struct Case {
    const char* line;
    std::vector<Clipping> clippings;
  };
  const std::vector<Clipping> two = {clipping(10, 10, 20, 30, 100), clipping(3, 0, 50, 500, 500)};
  // Leading zeros are allowed and the number stays decimal, equal corners are a valid rectangle,
  // page 0 is accepted, and repeated clippings are kept as separate items.
  const Case cases[] = {
      {"", {}},
      {" \t  \t", {}},
      {"10/10,20,30,100 3/0,50,500,500", two},
      {"10/10,20,30,100\t3/0,50,500,500", two},
      {" \t10/10,20,30,100  \t 3/0,50,500,500\t ", two},
      {"1/5,5,5,5", {clipping(1, 5, 5, 5, 5)}},
      {"007/0,00,5,5", {clipping(7, 0, 0, 5, 5)}},
      {"0/0,0,0,0", {clipping(0, 0, 0, 0, 0)}},
      {"1/1,1,1,1 1/1,1,1,1", {clipping(1, 1, 1, 1, 1), clipping(1, 1, 1, 1, 1)}},
      {"9223372036854775807/0,0,9223372036854775807,5", {clipping(kMax, 0, 0, kMax, 5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(clippings(c.line), c.clippings) << c.line;
}

TEST(ClippingsLineParser, RejectsMalformedLinesWithEndOfInput) {
  // The line parser reports whatever stopped it as text left before the end, so even crossed
  // corners such as "1/6,0,5,9" give "endOfInput". Only spaces and TABs separate clippings, and
  // only ASCII digits count. 18446744073709551621 is 2^64 + 5: wrapped to 64 bits it would become
  // 5 and pass as a valid corner.
  const char* lines[] = {
      "1/6,0,5,9",        "1/0,9,5,8",        "-1/0,0,5,5",       "+1/0,0,5,5",
      "1.0/0,0,5,5",      "1 /0,0,5,5",       "1/0, 0,5,5",       "1/0,0,5,5,6",
      "1/0,0,5,5x",       "1/0,0,5,5 x",      "1/0,0,5,5 2/0,0",  "1/0,0,5,52/0,0,5,5",
      "1/0,0,5,5\r",      "1/0,0,5,5\n",      "1/0,0,5,5\u00a0",  "\uff11/0,0,5,5",
      "1/\u0660,0,5,5",   "x",
      // Beyond the 64-bit range: refused, never wrapped around.
      "9223372036854775808/0,0,5,5",     "1/0,0,18446744073709551621,5",
  };
  for (const char* line : lines) {
    const ReadResult<std::vector<Clipping>> result = clippingsLineParser(line);
    const auto* failure = std::get_if<ReadFailure>(&result);
    // Ends the test before a null pointer would be read, in case the line was accepted after all.
    ASSERT_NE(failure, nullptr) << line;
    EXPECT_EQ(failure->message, "endOfInput") << line;
  }
}

TEST(ClippingsParser, FailsWithTheMessageOfTheFailingStepAndKeepsThePosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Unlike the line parser, the parser of one clipping names the step that failed. "12" ends where
  // a '/' could still come, while "12x" has a wrong character there. The corners are compared once
  // all numbers are read: in "1/6,0,5,9" x falls from 6 to 5, in "1/0,9,5,8" y falls from 9 to 8.
  const Case cases[] = {
      {"", "not enough input"},
      {"x", "Failed reading: takeWhile1"},
      {"12", "not enough input"},
      {"12x", "Failed reading: satisfy"},
      {"12/3,4", "not enough input"},
      {"12/3;4,5,6", "Failed reading: satisfy"},
      {"12/3,4,5,", "not enough input"},
      {"1/6,0,5,9", "Failed reading: wrong coordinates"},
      {"1/0,9,5,8", "Failed reading: wrong coordinates"},
      {"99999999999999999999/0,0,5,5", "Failed reading: number too large"},
  };
  for (const Case& c : cases) {
    std::size_t position = 0;
    std::string error;
    EXPECT_FALSE(clippingsParser(c.text, position, error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    // The position stays at the start even when the page and some coordinates had already been
    // read.
    EXPECT_EQ(position, 0u) << c.text;
  }
}

TEST(ClippingsParser, ConsumesOnlyItsOwnText) {
  const std::string text = "1/0,0,5,5:xyz";
  std::size_t position = 0;
  std::string error;
  // What follows a complete clipping is no error here; refusing it is up to the line parser.
  EXPECT_EQ(clippingsParser(text, position, error), clipping(1, 0, 0, 5, 5));
  EXPECT_EQ(text.substr(position), ":xyz");
}

// ---- labelled clippings ----

TEST(LabeledClippingsLineParser, ReadsLabelledAndPlainClippings) {
  struct Case {
    const char* line;
    std::vector<LabeledClipping> clippings;
  };
  const Clipping page3 = clipping(3, 0, 0, 100, 100);
  const Clipping small = clipping(1, 0, 0, 5, 5);
  // A label is a non-empty run of characters other than ':' and white space, so digits, '/' and
  // ',' may be part of it, and so may U+0085, U+2028 and U+001F. Case is kept. A clipping without
  // a label holds nullopt, not an empty string.
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"foo:3/0,0,100,100", {{"foo", page3}}},
      {"3/0,0,100,100 foo:3/0,0,100,100", {{std::nullopt, page3}, {"foo", page3}}},
      {" 3/0,0,100,100 \t foo:3/0,0,100,100\t", {{std::nullopt, page3}, {"foo", page3}}},
      {"12:3/0,0,5,5", {{"12", clipping(3, 0, 0, 5, 5)}}},
      // The labelled reading wins whenever it can be made.
      {"1/0,0,5,5:2/0,0,5,5", {{"1/0,0,5,5", clipping(2, 0, 0, 5, 5)}}},
      {"a/b,c:1/0,0,5,5", {{"a/b,c", small}}},
      {"Foo:1/0,0,5,5 foo:1/0,0,5,5", {{"Foo", small}, {"foo", small}}},
      {"a\u0085b\u2028c\u001f:1/0,0,5,5", {{"a\u0085b\u2028c\u001f", small}}},
      {"\U0001F600\U0001D11E:1/0,0,5,5", {{"\U0001F600\U0001D11E", small}}},
      {"bar:1/0,0,100,200 foo:1/40,50,1000,1000 bar:1/400,600,1000,1000",
       {{"bar", clipping(1, 0, 0, 100, 200)},
        {"foo", clipping(1, 40, 50, 1000, 1000)},
        {"bar", clipping(1, 400, 600, 1000, 1000)}}},
  };
  for (const Case& c : cases) EXPECT_EQ(labelled(c.line), c.clippings) << c.line;
}

TEST(LabeledClippingsLineParser, RejectsMalformedLinesWithEndOfInput) {
  // The label ends at the first ':' and a clipping must follow at once, which rules out "foo:
  // 1/0,0,5,5" and "foo:bar:1/0,0,5,5". In "1/0,0,5,5:xyz" the labelled reading fails, the plain
  // one succeeds and leaves ":xyz", so the line is refused.
  const char* lines[] = {
      ":1/0,0,5,5",         "foo :1/0,0,5,5",       "foo: 1/0,0,5,5",   "foo:bar:1/0,0,5,5",
      "foo:",               "foo",                  "foo:1/6,0,5,9",    "x:1/0,0,5,5 y",
      "x:1/0,0,5,5y:1/0,0,5,5", "1/0,0,5,5:xyz",    "a\u00a0b:1/0,0,5,5", "a\u3000b:1/0,0,5,5",
  };
  for (const char* line : lines) {
    const ReadResult<std::vector<LabeledClipping>> result = labeledClippingsLineParser(line);
    const auto* failure = std::get_if<ReadFailure>(&result);
    ASSERT_NE(failure, nullptr) << line;
    EXPECT_EQ(failure->message, "endOfInput") << line;
  }
}

TEST(LabeledClippingsParser, FallsBackToThePlainFormOrFailsWithEmpty) {
  const std::string text = "1/0,0,5,5:xyz";
  std::size_t position = 0;
  std::string error;
  // The labelled form is tried first, and "xyz" is no clipping. The reading must then start again
  // from the beginning, or the text taken as a label would be lost.
  EXPECT_EQ(labeledClippingsParser(text, position, error),
            (LabeledClipping{std::nullopt, clipping(1, 0, 0, 5, 5)}));
  EXPECT_EQ(text.substr(position), ":xyz");

  // When both forms fail the message is the same whatever the cause, so the crossed corners of the
  // first text are not named.
  for (const char* bad : {"foo:1/6,0,5,9", "foo", ""}) {
    // The successful read above moved the position, and each text must be read from its start.
    position = 0;
    EXPECT_FALSE(labeledClippingsParser(bad, position, error).has_value()) << bad;
    EXPECT_EQ(error, "Failed reading: empty") << bad;
    EXPECT_EQ(position, 0u) << bad;
  }
}

// ---- clipping specifications ----

TEST(ClippingSpecsParser, ShrinksAndGrowsTheClippingByTheMargin) {
  struct Case {
    const char* text;
    ClippingSpec spec;
  };
  // The inner rectangle moves both corners inwards by the margin and the outer one moves them
  // outwards: 10,20,30,100 with margin 5 gives (15,25)-(25,95) and (5,15)-(35,105). Results below
  // 0 become 0, as in "1/0,0,3,3/5", where 3 - 5 gives an inner second corner of (0,0). The last
  // case grows 9223372036854775806 by 1 to exactly kMax, which still fits.
  const Case cases[] = {
      {"10/10,20,30,100/5", {10, {{15, 25}, {25, 95}}, {{5, 15}, {35, 105}}}},
      {"3/0,50,500,500/5", {3, {{5, 55}, {495, 495}}, {{0, 45}, {505, 505}}}},
      {"1/30,40,100,1000/10", {1, {{40, 50}, {90, 990}}, {{20, 30}, {110, 1010}}}},
      {"3/0,0,0,0/0", {3, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}}},
      // The inner corners may cross; only the corner moving towards 0 is floored.
      {"1/10,10,12,40/5", {1, {{15, 15}, {7, 35}}, {{5, 5}, {17, 45}}}},
      {"1/0,0,3,3/5", {1, {{5, 5}, {0, 0}}, {{0, 0}, {8, 8}}}},
      {"2/0,0,3,50/5", {2, {{5, 5}, {0, 45}}, {{0, 0}, {8, 55}}}},
      {"007/01,02,03,04/010", {7, {{11, 12}, {0, 0}}, {{0, 0}, {13, 14}}}},
      {"1/0,0,9223372036854775806,5/1", {1, {{1, 1}, {kMax - 2, 4}}, {{0, 0}, {kMax, 6}}}},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    std::size_t position = 0;
    std::string error;
    const std::optional<ClippingSpec> spec = clippingSpecsParser(text, position, error);
    ASSERT_TRUE(spec.has_value()) << c.text << ": " << error;
    EXPECT_EQ(*spec, c.spec) << c.text;
    EXPECT_EQ(position, text.size()) << c.text;
  }
}

TEST(ClippingSpecsParser, ReadsFromThePositionAndStopsAfterTheMargin) {
  // Reading starts at index 2, past "x ". The margin is a whole number, so it ends before the '.'.
  const std::string text = "x 1/0,0,5,5/1.5 rest";
  std::size_t position = 2;
  std::string error;
  ASSERT_TRUE(clippingSpecsParser(text, position, error).has_value()) << error;
  EXPECT_EQ(text.substr(position), ".5 rest");
}

TEST(ClippingSpecsParser, FailsWithoutMovingThePosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Neither leading blanks nor signs are skipped. The margin is checked together with the corner
  // it moves: 5 + 9223372036854775803 is one more than kMax, so the read fails although both
  // numbers fit on their own.
  const Case cases[] = {
      {"", "not enough input"},
      {"1/0,0,5,5", "not enough input"},
      {"1/0,0,5,5/", "not enough input"},
      {"1/0,0,5,5x1", "Failed reading: satisfy"},
      {"1/0,0,5,5/x", "Failed reading: takeWhile1"},
      {"1/0,0,5/1", "Failed reading: satisfy"},
      {"1/0;0,5,5/1", "Failed reading: satisfy"},
      {" 1/0,0,5,5/1", "Failed reading: takeWhile1"},
      {"-1/0,0,5,5/1", "Failed reading: takeWhile1"},
      {"1/0,0,+5,5/1", "Failed reading: takeWhile1"},
      {"1/6,0,5,5/1", "Failed reading: wrong coordinates"},
      {"1/0,6,5,5/1", "Failed reading: wrong coordinates"},
      {"1/0,0,99999999999999999999,5/1", "Failed reading: number too large"},
      // The grown corner would leave the 64-bit range.
      {"1/0,0,9223372036854775807,5/1", "Failed reading: coordinates out of range"},
      {"1/0,0,5,5/9223372036854775803", "Failed reading: coordinates out of range"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    std::size_t position = 0;
    std::string error;
    EXPECT_FALSE(clippingSpecsParser(text, position, error).has_value()) << c.text;
    EXPECT_EQ(position, 0u) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ClippingSpecsLineParser, ReadsSpecificationsSeparatedByBlanks) {
  const std::vector<ClippingSpec> two = {{10, {{15, 25}, {25, 95}}, {{5, 15}, {35, 105}}},
                                         {3, {{5, 55}, {495, 495}}, {{0, 45}, {505, 505}}}};
  EXPECT_EQ(specs(""), std::vector<ClippingSpec>{});
  EXPECT_EQ(specs(" \t "), std::vector<ClippingSpec>{});
  EXPECT_EQ(specs("10/10,20,30,100/5 3/0,50,500,500/5"), two);
  EXPECT_EQ(specs(" 10/10,20,30,100/5\t \t3/0,50,500,500/5  "), two);

  // A plain clipping without a margin is refused here. In "1/0,0,5,5/12/0,0,5,5/1" the margin is
  // read as 12, and what follows is not set off by a blank.
  const char* bad[] = {
      "10/10,20,30,100 3/0,50,500,500", "1/0,0,5,5/-1", "1/0,0,5,5/+1",
      "1/0,0,5,5/2.5",                  "1/0,0,5,5 /1", "1/0,0,5,5/ 1",
      "1/0,0,5,5/1/",                   "1/0,0,5,5/1,", "1/0,0,5,5/12/0,0,5,5/1",
      "1/6,0,5,5/1",
  };
  for (const char* line : bad) {
    const ReadResult<std::vector<ClippingSpec>> result = clippingSpecsLineParser(line);
    const auto* failure = std::get_if<ReadFailure>(&result);
    ASSERT_NE(failure, nullptr) << line;
    EXPECT_EQ(failure->message, "endOfInput") << line;
  }
}

// ---- ClippEU ----

TEST(ClippingMatchesSpec, AcceptsEachCoordinateBetweenTheInnerAndTheOuterRectangle) {
  struct Case {
    const char* spec;
    Clipping clipping;
    bool matches;
  };
  // For 100,100,200,200 with margin 10, each coordinate of the first corner must lie in 90 to 110
  // and each of the second in 190 to 210, bounds included. So 90 and 210 pass, 89 and 211 fail,
  // and a different page fails whatever the corners are.
  const Case cases[] = {
      {"1/100,100,200,200/10", clipping(1, 95, 105, 205, 195), true},
      {"1/100,100,200,200/10", clipping(1, 90, 90, 210, 210), true},
      {"1/100,100,200,200/10", clipping(1, 110, 110, 190, 190), true},
      {"1/100,100,200,200/10", clipping(1, 85, 100, 200, 200), false},
      {"1/100,100,200,200/10", clipping(1, 89, 90, 210, 210), false},
      {"1/100,100,200,200/10", clipping(1, 90, 90, 211, 210), false},
      {"1/100,100,200,200/10", clipping(1, 90, 90, 210, 211), false},
      {"1/100,100,200,200/10", clipping(2, 100, 100, 200, 200), false},
      {"1/100,100,200,200/0", clipping(1, 100, 100, 200, 200), true},
      {"1/100,100,200,200/0", clipping(1, 100, 100, 200, 201), false},
      {"1/5,5,50,50/10", clipping(1, 0, 0, 50, 50), true},
      // Crossed inner corners: (15,15)–(7,7) against the outer (5,5)–(17,17).
      {"1/10,10,12,12/5", clipping(1, 12, 12, 12, 12), true},
      {"1/10,10,12,12/5", clipping(1, 16, 12, 12, 12), false},
  };
  for (const Case& c : cases) {
    // If the specification could not be read the list is empty, and at(0) throws instead of
    // reading past the end.
    EXPECT_EQ(clippingMatchesSpec(specs(c.spec).at(0), c.clipping), c.matches) << c.spec;
  }
}

TEST(ClippEUItemCounts, CountsAMaximumOneToOneMatching) {
  struct Case {
    const char* expected;
    const char* obtained;
    ClippEUCounts counts;
  };
  // The counts are the matches, the specifications and the clippings. Each specification and each
  // clipping is used at most once: two equal clippings against one specification give {1, 1, 2},
  // and one clipping that fulfils two specifications gives {1, 2, 1}.
  const Case cases[] = {
      {"", "", {0, 0, 0}},
      {"1/0,0,5,5/1 2/0,0,5,5/1", "", {0, 2, 0}},
      {"", "1/0,0,5,5 1/0,0,5,5 1/0,0,5,5", {0, 0, 3}},
      {"10/10,20,30,100/5 3/0,50,500,500/5", "10/10,20,30,100 3/0,50,500,500", {2, 2, 2}},
      {"1/0,0,10,10/2", "1/0,0,10,10 1/0,0,10,10", {1, 1, 2}},
      {"1/0,0,10,10/2 1/1,1,10,10/2", "1/1,1,10,10", {1, 2, 1}},
      // C1 = 1/2,2,10,10 fulfils S1 and S2, C2 = 1/0,0,10,10 only S1: both are matched in
      // any order, which taking the first fulfilled specification would miss.
      {"1/0,0,10,10/2 1/3,3,10,10/1", "1/2,2,10,10 1/0,0,10,10", {2, 2, 2}},
      {"1/3,3,10,10/1 1/0,0,10,10/2", "1/0,0,10,10 1/2,2,10,10", {2, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clippEUItemCounts(specs(c.expected), clippings(c.obtained)), c.counts)
        << c.expected << " | " << c.obtained;
  }
}

// ---- areas ----

TEST(ClippingAreas, CountInclusivePixelsExactly) {
  // Both corners belong to the rectangle, so a side from 0 to 99 has 100 pixels and 0,0,99,49
  // covers 100 * 50 = 5000. Overlaps are not merged: three clippings of 100 pixels give 300
  // although two cover the same place.
  EXPECT_EQ(totalClippingArea({}), 0);
  EXPECT_EQ(totalClippingArea(labelled("1/5,5,5,5")), 1);
  EXPECT_EQ(totalClippingArea(labelled("1/0,0,99,49")), 5000);
  EXPECT_EQ(totalClippingArea(labelled("a:1/0,0,9,9 1/0,0,9,9 b:2/5,5,14,14")), 300);
  // Sides spanning the whole coordinate range: (2^63)^2 + 1, far beyond 64 bits.
  const mpz_class side = mpz_class(1) << 63;
  // Coordinates run from 0 to 2^63 - 1, which makes a side 2^63 pixels long. The single pixel of
  // the second clipping shows that no low digit is lost.
  EXPECT_EQ(totalClippingArea(labelled("1/0,0,9223372036854775807,9223372036854775807 1/0,0,0,0")),
            side * side + 1);
}

TEST(IntersectionArea, CountsEachPixelAsOftenAsBothListsCoverIt) {
  struct Case {
    const char* first;
    const char* second;
    long area;
  };
  // Only clippings of the same page and label meet, and a missing label equals only another
  // missing one. A pixel counts as often as the list that covers it less: 0,0,9,9 and 5,5,14,14
  // against one 0,0,14,14 give 100 + 100 - 25 = 175, since the 25 shared pixels are covered once
  // on the other side. Ranges that share just the column x = 4 still give 10.
  const Case cases[] = {
      {"", "1/0,0,9,9", 0},
      {"1/0,0,9,9", "", 0},
      {"1/0,0,4,9", "1/4,0,9,9", 10},
      {"1/0,0,4,9", "1/5,0,9,9", 0},
      {"1/0,0,9,9", "2/0,0,9,9", 0},
      {"a:1/0,0,9,9", "b:1/0,0,9,9", 0},
      {"a:1/0,0,9,9", "1/0,0,9,9", 0},
      {"a:1/0,0,9,9", "a:1/0,0,9,9", 100},
      {"1/0,0,9,9 1/0,0,9,9", "1/0,0,9,9", 100},
      {"1/0,0,9,9", "1/0,0,9,9 1/0,0,9,9", 100},
      {"1/0,0,9,9 1/0,0,9,9", "1/0,0,9,9 1/0,0,9,9", 200},
      {"1/0,0,9,9 1/5,5,14,14", "1/0,0,14,14", 175},
      {"1/0,0,14,14", "1/0,0,9,9 1/5,5,14,14", 175},
      // One clipping of the second list covering two of the first, side by side.
      {"1/0,0,4,4 1/6,0,9,4", "1/0,0,9,4", 45},
      {"bar:1/50,50,1000,1000",
       "bar:1/0,0,100,200 foo:1/40,50,1000,1000 bar:1/400,600,1000,1000",
       51 * 151 + 601 * 401},
  };
  for (const Case& c : cases) {
    // In the last case the foo clipping is ignored, and the two bar clippings add x 50 to 100 by y
    // 50 to 200, and x 400 to 1000 by y 600 to 1000.
    EXPECT_EQ(intersectionArea(labelled(c.first), labelled(c.second)), c.area)
        << c.first << " | " << c.second;
  }
}

TEST(IntersectionArea, IsExactForTheWholeCoordinateRange) {
  const std::vector<LabeledClipping> whole =
      labelled("1/0,0,9223372036854775807,9223372036854775807");
  // Two columns by two rows at the largest x, hence 4 pixels. Adding 1 to that x to get a width
  // would already overflow 64 bits, and both argument orders must cope with it.
  const std::vector<LabeledClipping> corner = labelled("1/9223372036854775806,0,9223372036854775807,1");
  EXPECT_EQ(intersectionArea(whole, corner), 4);
  EXPECT_EQ(intersectionArea(corner, whole), 4);
  const mpz_class side = mpz_class(1) << 63;
  EXPECT_EQ(intersectionArea(whole, whole), side * side);
}

TEST(RectangleMinusOverlap, CoversTheRestOfTheRectangleOnce) {
  const Rectangle rectangle{{0, 0}, {9, 9}};
  // The overlap comes first, the rectangle second. The expected pieces are those with smaller and
  // larger y within the overlap's columns 3 to 5, then the full-height strips beside them. They
  // hold 12 + 9 + 30 + 40 = 91 pixels, which is 100 less the 9 of the overlap, so no pixel is
  // counted twice. The comparison of vectors also fixes their order.
  EXPECT_EQ(rectangleMinusOverlap(Rectangle{{3, 4}, {5, 6}}, rectangle),
            (std::vector<Rectangle>{{{3, 0}, {5, 3}}, {{3, 7}, {5, 9}}, {{0, 0}, {2, 9}}, {{6, 0}, {9, 9}}}));
  EXPECT_EQ(rectangleMinusOverlap(rectangle, rectangle), std::vector<Rectangle>{});
  // Pieces without pixels are left out: an overlap of full width that starts at y = 0 leaves a
  // single piece, and one equal to the rectangle leaves none.
  EXPECT_EQ(rectangleMinusOverlap(Rectangle{{0, 0}, {9, 4}}, rectangle),
            (std::vector<Rectangle>{{{0, 5}, {9, 9}}}));
}

}  // namespace
}  // namespace vantu
