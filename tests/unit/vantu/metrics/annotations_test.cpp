/*
 * Checks position sets, labelled annotations over them, the scores that compare annotations and
 * the parsers that read them. Sets are kept as intervals, so their operations are compared with
 * plain sets of numbers for small random cases and checked directly for huge ranges. Results are
 * rendered to short strings, which lets the tables hold input and outcome side by side. Three
 * annotation parsers share the notation for positions but differ in separators, labels and failure
 * messages.
 */
#include "vantu/metrics/annotations.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vantu/metrics/annotation_readers.hpp"

namespace vantu {
namespace {

using Interval = PositionSet::Interval;

// Ranges may come in any order, overlap or be reversed; fromRanges brings them into one form.
PositionSet positions(std::vector<Interval> ranges) { return PositionSet::fromRanges(std::move(ranges)); }

Annotation annotation(std::string label, std::vector<Interval> ranges) {
  return {std::move(label), positions(std::move(ranges))};
}

// "{1-4,7}": the intervals of a set.
std::string render(const PositionSet& set) {
  std::string out = "{";
  for (const Interval& interval : set.intervals()) {
    // The opening brace is always there, so a size above 1 means that an interval has already been
    // written.
    if (out.size() > 1) out += ",";
    out += std::to_string(interval.first);
    if (interval.last != interval.first) out += "-" + std::to_string(interval.last);
  }
  return out + "}";
}

// Gives the fewest digits that read back as the same double, so 0.1 stays "0.1". The sign of a
// negative zero is kept, which the parser table relies on.
std::string shortest(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(buffer, end);
}

// These overloads have to stand before the template below: its call to render finds functions of
// the unnamed namespace only if they are already declared there.
std::string render(const Annotation& a) { return a.label + render(a.positions); }
std::string render(const ObtainedAnnotation& o) { return render(o.annotation) + "@" + shortest(o.probability); }

// The items separated by single spaces, or "!" and the failure message.
template <typename T>
std::string render(const ReadResult<std::vector<T>>& result) {
  // The mark tells a failure from an empty list, which renders as an empty string.
  if (const auto* failure = std::get_if<ReadFailure>(&result)) return "!" + failure->message;
  std::string out;
  for (const T& item : std::get<std::vector<T>>(result)) out += (out.empty() ? "" : " ") + render(item);
  return out;
}

// ---- position sets -------------------------------------------------------------------

std::set<std::int64_t> expand(const PositionSet& set) {
  std::set<std::int64_t> out;
  for (const Interval& i : set.intervals()) {
    for (std::int64_t p = i.first; p <= i.last; ++p) out.insert(p);
  }
  return out;
}

// Up to four ranges within 0 to 16, close enough together that they often overlap, touch or
// repeat.
PositionSet randomSet(std::mt19937& random) {
  std::vector<Interval> ranges;
  const int count = std::uniform_int_distribution<int>(0, 4)(random);
  for (int k = 0; k < count; ++k) {
    const auto first = std::uniform_int_distribution<std::int64_t>(0, 12)(random);
    // An offset of -1 puts the end before the start, which stands for an empty range.
    const auto last = first + std::uniform_int_distribution<std::int64_t>(-1, 4)(random);
    ranges.push_back({first, last});
  }
  return positions(ranges);
}

TEST(PositionSet, IntervalOperationsAgreeWithTheExpandedSets) {
  // A fixed seed keeps the rounds the same from run to run, so a failure can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    const PositionSet a = randomSet(random);
    const PositionSet b = randomSet(random);
    const std::set<std::int64_t> ea = expand(a);
    const std::set<std::int64_t> eb = expand(b);
    std::set<std::int64_t> united = ea;
    united.insert(eb.begin(), eb.end());
    std::set<std::int64_t> common;
    for (const std::int64_t p : ea) {
      if (eb.count(p)) common.insert(p);
    }
    const std::string where = render(a) + " " + render(b);
    // The size is worked out from the intervals and must equal the number of distinct positions,
    // so no position may be counted twice.
    ASSERT_EQ(a.size(), ea.size()) << where;
    ASSERT_EQ(expand(a.unite(b)), united) << where;
    ASSERT_EQ(expand(a.intersect(b)), common) << where;
    ASSERT_EQ(a.commonSize(b), common.size()) << where;
    ASSERT_EQ(a.isDisjointFrom(b), common.empty()) << where;
    // Equal sets have one representation, and the order is that of the ascending lists.
    ASSERT_EQ(a == b, ea == eb) << where;
    const std::vector<std::int64_t> la(ea.begin(), ea.end());
    const std::vector<std::int64_t> lb(eb.begin(), eb.end());
    // Compares as lists: the first differing position decides, and a list that is the beginning of
    // another is the smaller one.
    ASSERT_EQ(a <=> b, la <=> lb) << where;
  }
}

TEST(PositionSet, HugeRangesStayOneInterval) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const PositionSet whole = PositionSet::range(0, max);
  // From 0 to 2^63 - 1 there are 2^63 positions, one more than a signed 64-bit number can hold,
  // hence the unsigned size.
  EXPECT_EQ(whole.size(), std::uint64_t{1} << 63);
  EXPECT_EQ(whole.intervals().size(), 1u);
  const PositionSet tail = PositionSet::range(max - 1, max);
  EXPECT_EQ(whole.intersect(tail), tail);
  // The two ranges touch at max - 2 and max - 1 without overlapping, and must still become one
  // interval.
  EXPECT_EQ(tail.unite(PositionSet::range(0, max - 2)), whole);
  EXPECT_FALSE(whole.isDisjointFrom(tail));
  // The 5 makes the larger set the smaller one in order, since its list starts with a lower
  // number.
  EXPECT_LT(tail.unite(PositionSet::range(5, 5)), tail);
  // The shorter list is the beginning of the longer one, so the longer is greater; this has to be
  // found without listing the positions.
  EXPECT_GT(PositionSet::range(0, 9999999999999), PositionSet::range(0, 9999999999998));
}

TEST(Annotation, OrdersByLabelBytesThenByAscendingPositions) {
  // Each annotation is smaller than the next.
  const Annotation ascending[] = {
      annotation("", {{7, 7}}),
      annotation("A", {}),
      annotation("A", {{1, 2}}),
      annotation("A", {{1, 3}}),
      annotation("A", {{1, 1}, {3, 3}}),
      annotation("A", {{2, 2}}),
      annotation("AB", {{1, 1}}),
      annotation("a", {{1, 1}}),
      annotation("\xc3\xa9", {{1, 1}}),          // U+00E9
      annotation("\xef\xbc\x9a", {{1, 1}}),      // U+FF1A
      annotation("\xf0\x9f\x98\x80", {{1, 1}}),  // U+1F600, beyond the BMP
  };
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      // Comparing i with j covers every pair both ways, and each annotation with itself.
      EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j) << render(ascending[i]) << " " << render(ascending[j]);
    }
  }
}

// ---- coverage and match scores ---------------------------------------------------------

TEST(AnnotationScores, CoveredMatchAndOverlap) {
  struct Case {
    Annotation a;
    Annotation b;
    double covered;  // coveredScore(a, b)
    double match;    // obtainedAnnotationMatchScore(a, b)
    bool notOverlapping;
  };
  // In the first row {2-9} has 8 positions and {8-12} has 5, with 2 in common. Covered is 2 / 8 =
  // 0.25, and the match is 2 over the 8 + 5 - 2 = 11 of the union. Different labels give 0 for
  // both. An empty set counts as fully covered, even by another empty one, yet it overlaps
  // nothing.
  const Case cases[] = {
      {annotation("foo", {{2, 9}}), annotation("foo", {{8, 12}}), 0.25, 2.0 / 11.0, false},
      {annotation("foo", {{8, 12}}), annotation("foo", {{2, 9}}), 0.4, 2.0 / 11.0, false},
      {annotation("foo", {{1, 4}}), annotation("foo", {{1, 3}}), 0.75, 0.75, false},
      {annotation("foo", {{1, 3}}), annotation("foo", {{4, 5}}), 0.0, 0.0, true},
      {annotation("N", {{1, 4}}), annotation("n", {{1, 4}}), 0.0, 0.0, true},
      {annotation("A", {}), annotation("A", {}), 1.0, 1.0, true},
      {annotation("A", {}), annotation("A", {{1, 1}}), 1.0, 0.0, true},
      {annotation("A", {{1, 1}}), annotation("A", {}), 0.0, 0.0, true},
      {annotation("A", {{1, 9999999999999}}), annotation("A", {{5000000000000, 19999999999999}}),
       5000000000000.0 / 9999999999999.0, 5000000000000.0 / 19999999999999.0, false},
  };
  for (const Case& c : cases) {
    const std::string where = render(c.a) + " " + render(c.b);
    // Exact comparison is intended: the counts are whole numbers that a double holds exactly, and
    // the expected values come from the same single division.
    EXPECT_EQ(coveredScore(c.a, c.b), c.covered) << where;
    EXPECT_EQ(obtainedAnnotationMatchScore(c.a, ObtainedAnnotation{c.b, 0.5}), c.match) << where;
    EXPECT_EQ(ObtainedAnnotationEntity{}.matchScore(c.a, ObtainedAnnotation{c.b, 0.5}), c.match) << where;
    EXPECT_EQ(notOverlapping(c.a, c.b), c.notOverlapping) << where;
    // Overlap does not depend on the order of its arguments, unlike coverage, where the first two
    // rows give 0.25 and 0.4.
    EXPECT_EQ(notOverlapping(c.b, c.a), c.notOverlapping) << where;
  }
}

TEST(AnnotationScores, ListScoresSumEveryPairInOrder) {
  const std::vector<Annotation> expected = {annotation("foo", {{1, 4}})};
  const std::vector<ObtainedAnnotation> obtained = {
      {annotation("foo", {{1, 2}}), 0.9}, {annotation("foo", {{3, 4}}), 0.1}, {annotation("bar", {{1, 4}}), 1.0}};
  // The expected annotation is half covered by each "foo" and not at all by "bar": 0.5 + 0.5 + 0.
  // Probabilities carry no weight here.
  EXPECT_EQ(expectedCoveredScore(expected, obtained), 1.0);
  // Seen from the other side, both "foo" annotations are covered in full, which gives 1 + 1 + 0.
  // The sum is not limited to 1.
  EXPECT_EQ(obtainedCoveredScore(obtained, expected), 2.0);
  EXPECT_EQ(expectedCoveredScore({}, obtained), 0.0);
  EXPECT_EQ(obtainedCoveredScore(obtained, {}), 0.0);
  EXPECT_EQ(allPairsCoveredScore(expected, {}), 0.0);
  EXPECT_TRUE(allPairsDisjoint(AnnotationCoverable{}, {annotation("foo", {{1, 2}}), annotation("foo", {{3, 4}}),
                                                       annotation("bar", {{1, 4}})}));
  // The clash at position 2 is between the first and the third, so comparing neighbours alone
  // would miss it.
  EXPECT_FALSE(allPairsDisjoint(AnnotationCoverable{}, {annotation("foo", {{1, 2}}), annotation("bar", {{1, 4}}),
                                                        annotation("foo", {{2, 3}})}));
}

TEST(AnnotationScores, ProbabilityIsValidatedOnlyOnRequest) {
  const ObtainedAnnotationEntity entity;
  for (const double p : {0.0, -0.0, 1.0, 0.25}) {
    const ObtainedAnnotation o{annotation("A", {}), p};
    EXPECT_EQ(entity.getProbability(o).value(), p);
    // Negative zero equals zero under ==, so its sign has to be checked separately.
    EXPECT_EQ(std::signbit(entity.getProbability(o).value()), std::signbit(p));
  }
  // An object with a probability outside 0 to 1 can be built; getProbability throws for it,
  // whereas getProbabilityValue hands the number back.
  for (const double p : {std::nan(""), -0.5, 1.5}) {
    const ObtainedAnnotation o{annotation("A", {}), p};
    EXPECT_THROW(entity.getProbability(o), ProbabilityRangeError) << p;
    // NaN is unequal even to itself, which is why it needs the second condition.
    EXPECT_TRUE(entity.getProbabilityValue(o) == p || std::isnan(p)) << p;
  }
  const ObtainedAnnotation o{annotation("A", {{3, 3}}), 0.5};
  EXPECT_EQ(entity.getBareEntity(o), annotation("A", {{3, 3}}));
  // Gives a reference to the member, not a copy, so the obtained annotation has to live as long as
  // the result is used.
  EXPECT_EQ(&annotationOfObtained(o), &o.annotation);
}

// ---- segment accuracy ---------------------------------------------------------------

std::vector<Annotation> segments(std::string_view text) {
  const auto result = segmentsParser(text);
  if (const auto* failure = std::get_if<ReadFailure>(&result)) ADD_FAILURE() << text << ": " << failure->message;
  return std::get<std::vector<Annotation>>(result);
}

TEST(SetOverlapRatio, CountsDistinctExpectedSegmentsFoundExactly) {
  struct Case {
    const char* expected;
    const char* output;
    double ratio;
  };
  // In the first row three of the four expected segments occur in the output, and N:1-6 does not,
  // since a partial overlap counts for nothing: 3 / 4 = 0.75. Extra output segments and the order
  // make no difference. "N:1,2,3-4" is found as N:1-4 because both give the same set.
  const Case cases[] = {
      {"N:1-6 N:8-10 V:12-13 A:15-17", "N:1-4 V:5-6 N:8-10 V:12-13 A:15-17", 0.75},
      {"N:1-4 V:6-7 A:9-13", "N:1-4 V:6-7 A:9-13", 1.0},
      {"N:1-4 V:6-7", "", 0.0},
      {"N:1-4 V:6-7", "V:6-7 N:1-4", 1.0},
      {"N:1-4 V:6-7", "X:20 V:6-7 N:1-4 Y:8", 1.0},
      {"N:1-6", "N:1-4", 0.0},
      {"N:1-4", "n:1-4", 0.0},
      {"N:1-4 V:6-7", "N:1,2,3-4", 0.5},
      {"N:1-9999999999999", "N:1-9999999999999", 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setOverlapRatio(segments(c.expected), segments(c.output)), c.ratio) << c.expected << " | " << c.output;
  }
  EXPECT_TRUE(std::isnan(setOverlapRatio({}, {})));
  // With nothing expected the ratio is undefined whatever the output holds.
  EXPECT_TRUE(std::isnan(setOverlapRatio({}, segments("N:1"))));
  // A repeated expected segment counts once as found and twice as expected; a repeated
  // output segment changes nothing.
  const Annotation n = annotation("N", {{1, 4}});
  EXPECT_EQ(setOverlapRatio({n, n}, {n}), 0.5);
  EXPECT_EQ(setOverlapRatio({n}, {n, n}), 1.0);
}

// ---- readers ------------------------------------------------------------------------

TEST(PositionSetParser, ReadsTheLongestListAndLeavesTheRest) {
  struct Case {
    const char* text;
    const char* set;
    const char* rest;
  };
  // The parser never fails; it takes what it can and stops before the first part that does not
  // fit. A separator is consumed only with a number after it, so "1,2," leaves the comma and "3-"
  // the hyphen. A range whose end is too large falls back to its first number. A reversed range is
  // read in full but adds nothing: "5-3,4" gives {4}.
  const Case cases[] = {
      {"7", "{7}", ""},
      {"10-14", "{10-14}", ""},
      {"5-5", "{5}", ""},
      {"5-3", "{}", ""},
      {"5-3,4", "{4}", ""},
      {"2,4-7,10", "{2,4-7,10}", ""},
      {"2,1-3,2", "{1-3}", ""},
      {"007,08", "{7-8}", ""},
      {"", "{}", ""},
      {"x1", "{}", "x1"},
      {"-3", "{}", "-3"},
      {"+3", "{}", "+3"},
      {" 3", "{}", " 3"},
      {"3 -5", "{3}", " -5"},
      {"3- 5", "{3}", "- 5"},
      {"3-", "{3}", "-"},
      {"3--5", "{3}", "--5"},
      {"3-5-7", "{3-5}", "-7"},
      {"1,2,", "{1-2}", ","},
      {"1,,2", "{1}", ",,2"},
      {"1, 2", "{1}", ", 2"},
      {"1;2", "{1}", ";2"},
      {"\xd9\xa3", "{}", "\xd9\xa3"},  // U+0663 ARABIC-INDIC DIGIT THREE
      // Huge ranges are one interval; numbers beyond 2^63 - 1 are not read.
      {"1-9999999999999", "{1-9999999999999}", ""},
      {"9223372036854775807", "{9223372036854775807}", ""},
      {"9223372036854775808", "{}", "9223372036854775808"},
      {"00000000000000000000000000042", "{42}", ""},
      {"1-99999999999999999999", "{1}", "-99999999999999999999"},
      {"1,18446744073709551617", "{1}", ",18446744073709551617"},
  };
  for (const Case& c : cases) {
    const std::string_view text = c.text;
    // Start offset on the way in, end of the consumed text on the way out.
    std::size_t position = 0;
    EXPECT_EQ(render(positionSetParser(text, position)), c.set) << c.text;
    EXPECT_EQ(text.substr(position), c.rest) << c.text;
  }
}

TEST(PositionRangeParser, FailsOnlyWhereNoNumberStarts) {
  for (const char* text : {"", "x1", "-3", "+3", " 3", "99999999999999999999"}) {
    std::size_t position = 0;
    std::string error;
    EXPECT_FALSE(positionRangeParser(text, position, error).has_value()) << text;
    // A failed attempt must leave the position alone, so that the caller can go on from the same
    // place.
    EXPECT_EQ(position, 0u) << text;
  }
  std::size_t position = 0;
  std::string error;
  const auto reversed = positionRangeParser("5-3,", position, error);
  ASSERT_TRUE(reversed.has_value());
  // A reversed range is a success with an empty set: "5-3" is consumed and the comma is left.
  EXPECT_TRUE(reversed->empty());
  EXPECT_EQ(position, 3u);
}

TEST(AnnotationsParser, ReadsBlankSeparatedAnnotations) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Only spaces and tabs separate annotations, and a label ends at the first colon. "N: 1-4" fails
  // because "N:" is already complete with no positions and "1-4" has no colon. The full-width
  // colon in the row with x:2 is an ordinary label character. All failures share one message: text
  // was left that could not be read to the end.
  const Case cases[] = {
      {"", ""},
      {" \t  \t", ""},
      {"N:1-4 V:6-7 A:9-13", "N{1-4} V{6-7} A{9-13}"},
      {" \tN:1-4  \t V:6-7\t", "N{1-4} V{6-7}"},
      {"N: V:3", "N{} V{3}"},
      {"N:", "N{}"},
      {"B-PER/2,x:1 \xce\xbb\xef\xbc\x9ax:2", "B-PER/2,x{1} \xce\xbb\xef\xbc\x9ax{2}"},
      {"Ab:1 Ab:1 Ab:2", "Ab{1} Ab{1} Ab{2}"},
      {"N:1-4,2-6,5", "N{1-6}"},
      {"N:1-9999999999999", "N{1-9999999999999}"},
      {"N:1-4\r", "!endOfInput"},
      {"N:1-4\nV:2", "!endOfInput"},
      {"N:1-4\xc2\xa0V:2", "!endOfInput"},  // a no-break space is no blank
      {"N:1-4 V", "!endOfInput"},
      {":1-4", "!endOfInput"},
      {"N: 1-4", "!endOfInput"},
      {"N:1,", "!endOfInput"},
      {"N:1V:2", "!endOfInput"},
      {"a:b:1", "!endOfInput"},
      {"N:1-4:0.5", "!endOfInput"},
      {"N:99999999999999999999", "!endOfInput"},
      {"N:1-99999999999999999999", "!endOfInput"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(annotationsParser(c.text)), c.result) << c.text;
}

TEST(ObtainedAnnotationsParser, ReadsAnOptionalProbabilityAfterEachAnnotation) {
  struct Case {
    const char* text;
    const char* result;
  };
  // A missing probability counts as 1. Values are not limited to 0 to 1 here, so 1.5 and -2 are
  // read as they stand. Numbers too large become infinite, and those too small become 0, as
  // 0.0000123e-320 does, being below half of the smallest double. A digit is needed before the
  // point but not after it: "1." is read and ".5" is not.
  const Case cases[] = {
      {"", ""},
      {"\t ", ""},
      {"inwords:1-4", "inwords{1-4}@1"},
      {"indigits:1-2\tindigits:9-12 ", "indigits{1-2}@1 indigits{9-12}@1"},
      {"A:1:0.25", "A{1}@0.25"},
      {"A:1:1e-1", "A{1}@0.1"},
      {"A:1:1E2", "A{1}@100"},
      {"A:1:+0.5", "A{1}@0.5"},
      {"A:1:1.", "A{1}@1"},
      {"A::0.5", "A{}@0.5"},
      {"A:", "A{}@1"},
      {"A:1:1.5 B:2:-2", "A{1}@1.5 B{2}@-2"},
      {"A:1:-0", "A{1}@-0"},
      {"A:1:1e400 B:2:-1e400 C:3:1e-400", "A{1}@inf B{2}@-inf C{3}@0"},
      {"A:1:0.0000123e-320", "A{1}@0"},
      {"A:1:5e-324", "A{1}@5e-324"},
      {"A:1:1e99999999999999999999 B:2:1e-99999999999999999999", "A{1}@inf B{2}@0"},
      {"A:1 A:1", "A{1}@1 A{1}@1"},
      {"A:1:", "!endOfInput"},
      {"A:1: 0.5", "!endOfInput"},
      {"A:1:.5", "!endOfInput"},
      {"A:1:0.5e", "!endOfInput"},
      {"A:1:0.5:0.5", "!endOfInput"},
      {"A:1,:0.5", "!endOfInput"},
      {"A:1:0.5x", "!endOfInput"},
      {"A:1:nan", "!endOfInput"},
      {"A:1\nB:2", "!endOfInput"},
      {"A:99999999999999999999:0.5", "!endOfInput"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(obtainedAnnotationsParser(c.text)), c.result) << c.text;
}

TEST(SegmentsParser, ReadsWhiteSpaceSeparatedSegments) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Segments are split at Unicode white space first, and the label then runs to the last colon, so
  // "A:4:" has the label "A:4" and no positions. An empty label is allowed here. Segments are read
  // from the left and the first bad one gives the message, hence "A:x B" reports its positions and
  // not the missing colon. Overlaps are looked for only once all have been read: "A:2 B:2 C"
  // reports the colon.
  const Case cases[] = {
      {"", ""},
      {" \t \t", ""},
      {"A:1-3 B:5", "A{1-3} B{5}"},
      {"A:1-3 B:4-6", "A{1-3} B{4-6}"},
      {"A:1-3 B:3-4", "!Overlapping segments"},
      {"A:1 A:1", "!Overlapping segments"},
      {"A:1-2 B:7 A:2", "!Overlapping segments"},
      {"A:2 B:2 C", "!Colon expected"},
      {"A:x B", "!endOfInput"},
      {"A:", "A{}"},
      {"A: B:", "A{} B{}"},
      {":4", "{4}"},
      {"A:B:4", "A:B{4}"},
      {"A:4:", "A:4{}"},
      {"A:1,3,1", "A{1,3}"},
      {"A:5-3", "A{}"},
      {"A:3-", "!endOfInput"},
      {"A:1,", "!endOfInput"},
      {"A:,1", "!endOfInput"},
      {"A:1 2", "!Colon expected"},
      {"A:1\tB:2\xc2\xa0" "C:3\xe3\x80\x80" "D:4\n", "A{1} B{2} C{3} D{4}"},
      {"A:1\xc2\x85" "B:2", "A:1\xc2\x85" "B{2}"},  // U+0085 is no white space
      {"A:1\xe2\x80\x8b" "B:2", "A:1\xe2\x80\x8b" "B{2}"},  // nor is U+200B
      {"A:1-9999999999999 B:9999999999999", "!Overlapping segments"},
      {"A:1-9999999999999 B:10000000000000", "A{1-9999999999999} B{10000000000000}"},
      {"A:99999999999999999999", "!endOfInput"},
      {"A:1-99999999999999999999 B:1", "!endOfInput"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(segmentsParser(c.text)), c.result) << c.text;
}

TEST(SegmentsDisjoint, IgnoresLabelsAndEmptySets) {
  EXPECT_TRUE(segmentsDisjoint({}));
  // Empty sets share no position with anything, so even two identical annotations are disjoint.
  EXPECT_TRUE(segmentsDisjoint({annotation("A", {}), annotation("A", {}), annotation("B", {{1, 1}})}));
  // The second segment fills the gap from 3 to 6 in the first; comparing only the outer ends would
  // wrongly call this an overlap.
  EXPECT_TRUE(segmentsDisjoint({annotation("A", {{1, 2}, {7, 9}}), annotation("A", {{3, 6}})}));
  EXPECT_FALSE(segmentsDisjoint({annotation("A", {{1, 20}}), annotation("B", {{2, 3}}), annotation("C", {{5, 5}})}));
  // Position 9 is shared through the second interval of the first segment; its first interval, 1
  // to 2, is clear of 3 to 9.
  EXPECT_FALSE(segmentsDisjoint({annotation("A", {{1, 2}, {9, 9}}), annotation("B", {{3, 9}})}));
}

}  // namespace
}  // namespace vantu
