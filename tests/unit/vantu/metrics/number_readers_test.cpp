/*
 * Checks how number texts become doubles, through readWholeNumber alone and through the readers of
 * items, annotations and metric names that contain numbers, and how whitespaceSeparated turns a
 * reader of one item into a reader of a list. A result is a variant of a value and a ReadFailure,
 * so small helpers unwrap it first: valueOf where a number is due, numberOf where a refusal is
 * also a valid answer. Doubles are compared exactly, with no tolerance. The last test feeds each
 * row of a stored table to four readers and compares bit patterns, so even a change in the last
 * bit of a conversion shows.
 */
#include "vantu/metrics/number_readers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vantu/metrics/annotation_readers.hpp"
#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A failed read is recorded as a test failure, but the test goes on. The NaN returned then
// compares unequal to any expected number, so the caller's EXPECT_EQ fails too and prints the text
// that was read.
double valueOf(const ReadResult<double>& result) {
  const double* value = std::get_if<double>(&result);
  if (value == nullptr) {
    ADD_FAILURE() << "unexpected failure: " << std::get<ReadFailure>(result).message;
    return std::nan("");
  }
  return *value;
}

TEST(ReadWholeNumber, ReadsNumbers) {
  struct Case {
    std::string text;
    double expected;
  };
  // Magnitudes beyond the double range (about 1.8e308) become an infinity with the sign of the
  // text, and those too small become zero; neither is reported as a read failure.
  const Case cases[] = {
      {"3", 3.0},        {"-2.5", -2.5},     {"+1", 1.0},          {"007", 7.0},
      {"1e3", 1000.0},   {"1E-2", 0.01},     {"2.50e+1", 25.0},    {"1e400", kInfinity},
      {"1e-400", 0.0},   {"0.1", 0.1},       {"123.456", 123.456}, {"0.000", 0.0},
      {"5e0", 5.0},      {"-1e400", -kInfinity},
      // Digit strings beyond the range of any machine integer.
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"1" + std::string(400, '0'), kInfinity},
      {"0." + std::string(400, '0') + "1", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueOf(readWholeNumber(c.text)), c.expected) << c.text;
  }
  // -0.0 == 0.0 holds, so the comparison alone would accept a lost minus sign; only the sign bit
  // tells the two zeros apart.
  const double negativeZero = valueOf(readWholeNumber("-0"));
  EXPECT_EQ(negativeZero, 0.0);
  EXPECT_TRUE(std::signbit(negativeZero));
}

// The value is I + F / 10^k, times 10^E by repeated squaring: not the correctly
// rounded reading, so the last bits may differ from it.
TEST(ReadWholeNumber, ComputesInTheFixedOrder) {
  // Here I = 1, F = 1 and k = 1. The fraction is one division of the digits after the point, not a
  // sum over single digits, which could round differently.
  const double fraction = 1.0 + 1.0 / 10.0;  // "1.1"
  EXPECT_EQ(valueOf(readWholeNumber("1.1")), fraction);
  const double tenToTheTwentyThree = [] {
    // 23 = 10111b: the odd factors gather from the lowest bit up.
    double x = 10.0, z = 0.0;
    z = x;           // bit 0
    x = x * x;       // 10^2
    z = x * z;       // bit 1: 10^3
    x = x * x;       // 10^4
    z = x * z;       // bit 2: 10^7
    x = x * x;       // 10^8
    x = x * x;       // 10^16 (bit 3 is 0)
    return x * z;    // bit 4: 10^23
  }();
  EXPECT_EQ(valueOf(readWholeNumber("1e23")), tenToTheTwentyThree);
  // A negative exponent multiplies by the reciprocal of the positive power. Dividing by the power,
  // or squaring 0.1 repeatedly, rounds at other points and may change the last bits, which this
  // exact comparison would catch.
  EXPECT_EQ(valueOf(readWholeNumber("1e-23")), 1.0 * (1.0 / tenToTheTwentyThree));
}

// Zero mantissas, exponents beyond the double range and digit strings beyond it never
// give not-a-number.
TEST(ReadWholeNumber, SaturatesInsteadOfGivingNaN) {
  struct Case {
    std::string text;
    double expected;
  };
  // Computed naively, several of these go through infinity times zero, which is NaN. For "1", 400
  // zeros and "e-400", the digits alone overflow to infinity and 10^-400 underflows to 0, yet the
  // value is 1. Exponents of over twenty digits also exceed a 64-bit integer, so they have to
  // saturate rather than wrap.
  const Case cases[] = {
      {"0e400", 0.0},
      {"0.000e99999999999999999999999", 0.0},
      {"1e99999999999999999999999999", kInfinity},
      {"1e-99999999999999999999999999", 0.0},
      {"1" + std::string(400, '0') + "e-400", 1.0},
      {"0." + std::string(400, '9'), 1.0},
      {"0." + std::string(400, '0') + "1e400", 0.1},
      {std::string(400, '9') + "e-99999999999999999999", 0.0},
  };
  for (const Case& c : cases) {
    const double value = valueOf(readWholeNumber(c.text));
    EXPECT_FALSE(std::isnan(value)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
  // The sign survives even when a zero mantissa makes the exponent irrelevant.
  EXPECT_TRUE(std::signbit(valueOf(readWholeNumber("-0e400"))));
}

TEST(ReadWholeNumber, ReportsErrors) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  // The message depends on how far the reading got. With no ASCII digit right after at most one
  // sign, it is kNotStartingWithDigit; once a number has been read and characters remain, it is
  // kTextAfterNumber. A point or an "e" belongs to the number only if digits follow, so "3." and
  // "1e+" fail on what is left over.
  const Case cases[] = {
      {"", kNotStartingWithDigit},     {".5", kNotStartingWithDigit},  {"-", kNotStartingWithDigit},
      {"--1", kNotStartingWithDigit},  {" 1", kNotStartingWithDigit},  {"NaN", kNotStartingWithDigit},
      {"Infinity", kNotStartingWithDigit}, {"\u0663", kNotStartingWithDigit}, {"+-1", kNotStartingWithDigit},
      {"3.", kTextAfterNumber},        {"1e", kTextAfterNumber},       {"1e+", kTextAfterNumber},
      {"1,5", kTextAfterNumber},       {"3 ", kTextAfterNumber},       {"3x", kTextAfterNumber},
      {"1.5.2", kTextAfterNumber},     {"1e5e", kTextAfterNumber},
  };
  for (const Case& c : cases) {
    const ReadResult<double> result = readWholeNumber(c.text);
    // This has to be an ASSERT: std::get on the other alternative would throw before the text
    // could be reported.
    ASSERT_TRUE(std::holds_alternative<ReadFailure>(result)) << c.text;
    EXPECT_EQ(std::get<ReadFailure>(result).message, c.message) << c.text;
  }
}

// Reads an unsigned integer; with `oneDigit`, a single digit. On failure it moves the
// position on anyway, to show that the list reader puts it back.
struct IntegerReader {
  bool oneDigit = false;
  std::optional<int> operator()(std::string_view text, std::size_t& position, std::string& error) const {
    std::size_t end = position;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && (!oneDigit || end == position)) ++end;
    if (end == position) {
      error = "digit expected";
      if (position < text.size()) ++position;
      return std::nullopt;
    }
    // std::stoi throws on values beyond int, so the texts given to this reader have to stay short.
    const int value = std::stoi(std::string(text.substr(position, end - position)));
    position = end;
    return value;
  }
};

TEST(WhitespaceSeparated, ReadsBlankSeparatedLists) {
  struct Case {
    std::string text;
    std::optional<std::vector<int>> expected;  // nullopt: fails with "endOfInput"
    bool oneDigit = false;
  };
  // Only spaces and tabs separate items: "\r", "\n" and the no-break space end the list and are
  // left over, which gives kEndOfInput. An item that cannot be read also ends the list without
  // passing on the reader's own "digit expected". In "12" with oneDigit, 1 is read, but no blank
  // precedes the 2, so the 2 is left over.
  const Case cases[] = {
      {"", std::vector<int>{}},
      {"  \t ", std::vector<int>{}},
      {"\t1  2\t", std::vector<int>{1, 2}},
      {"7", std::vector<int>{7}},
      {"1 2\r", std::nullopt},
      {"1\n2", std::nullopt},
      {"1\u00a02", std::nullopt},
      {"x 1 2", std::nullopt},
      {"1 x 2", std::nullopt},
      {"1 2 x", std::nullopt},
      {"12", std::nullopt, true},
      {"1 2", std::vector<int>{1, 2}, true},
  };
  for (const Case& c : cases) {
    auto reader = whitespaceSeparated(IntegerReader{c.oneDigit});
    const ReadResult<std::vector<int>> result = reader(c.text);
    if (c.expected) {
      ASSERT_TRUE(std::holds_alternative<std::vector<int>>(result)) << c.text;
      EXPECT_EQ(std::get<std::vector<int>>(result), *c.expected) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<ReadFailure>(result)) << c.text;
      EXPECT_EQ(std::get<ReadFailure>(result).message, kEndOfInput) << c.text;
    }
  }
}

// The table holds random number texts with the double that each reader gave for them
// before the readers shared one conversion (support::decimalToDouble), as the bits of the
// double in hexadecimal, or "-" where the reader does not read the text as a number.
std::string readerBits(const std::optional<double>& value) {
  if (!value) return "-";
  // Sixteen hexadecimal digits and the terminating null. Comparing bits is stricter than ==, as it
  // also separates 0.0 from -0.0.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, std::bit_cast<std::uint64_t>(*value));
  return text;
}

std::optional<double> numberOf(const ReadResult<double>& result) {
  if (const double* value = std::get_if<double>(&result)) return *value;
  return std::nullopt;
}

std::optional<double> annotationProbability(const std::string& text) {
  // The text is placed where an annotation has its probability. A text that makes the item
  // unreadable, or that splits it into more than one annotation, counts as not read.
  const auto read = obtainedAnnotationsParser("x:1:" + text);
  const auto* annotations = std::get_if<std::vector<ObtainedAnnotation>>(&read);
  if (annotations == nullptr || annotations->size() != 1) return std::nullopt;
  return annotations->front().probability;
}

std::optional<double> metricBeta(const std::string& text) {
  const auto read = readsMetric("F" + text);
  // readsMetric may stop early and return the rest of the name, so a non-empty rest means that the
  // text was not wholly taken as the beta.
  if (!read || !read->second.empty()) return std::nullopt;
  const auto* metric = std::get_if<FMeasure>(&read->first);
  if (metric == nullptr) return std::nullopt;
  return metric->beta;
}

TEST(NumberReaders, EveryReaderKeepsTheDoublesItGave) {
  std::ifstream table(std::string(VANTU_TEST_DATA_DIR) + "/numbers/readers_table.tsv");
  ASSERT_TRUE(table) << "no table of number texts";
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    if (line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::string text, item, whole, annotation, beta;
    // A row with fewer than five tab-separated fields stops the test, and so does an empty last
    // field, because std::getline fails when it extracts nothing before the end of the stream.
    ASSERT_TRUE(std::getline(fields, text, '\t') && std::getline(fields, item, '\t') &&
                std::getline(fields, whole, '\t') && std::getline(fields, annotation, '\t') &&
                std::getline(fields, beta, '\t'))
        << line;
    EXPECT_EQ(readerBits(numberOf(parseNumberItem(text))), item) << "parseNumberItem " << text;
    EXPECT_EQ(readerBits(numberOf(readWholeNumber(text))), whole) << "readWholeNumber " << text;
    EXPECT_EQ(readerBits(annotationProbability(text)), annotation) << "annotation probability " << text;
    EXPECT_EQ(readerBits(metricBeta(text)), beta) << "metric beta " << text;
    ++rows;
  }
  // The exact count keeps a cut-off or empty table from passing without having checked anything.
  EXPECT_EQ(rows, 4000);
}

}  // namespace
}  // namespace vantu
