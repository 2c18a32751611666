/*
 * Scores and record texts are turned into tab-separated rows, and the exact bytes of those rows
 * are compared. The row functions append to a string the caller owns, and writeRows applies one of
 * them to each record of a stream, so its last test feeds it a stream that fails part-way.
 */
#include "vantu/scoring/row_texts.hpp"

#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vantu {
namespace {

std::string plainRow(double score, std::string_view input, std::string_view expected, std::string_view output) {
  std::string row;
  // The record number 1 is arbitrary, since it does not appear in the row.
  appendPlainRow(row, LineRecordView{input, expected, output, 1, score});
  return row;
}

TEST(RowTexts, PlainRows) {
  const double inf = std::numeric_limits<double>::infinity();
  // A TAB inside a field is written as <tab>, so a row keeps exactly three real ones. A field that
  // already reads <tab> is left as it is, so the two look alike in the output. Whole scores keep a
  // ".0", and small ones are written without an exponent.
  EXPECT_EQ(plainRow(0.5, "a", "b", "c"), "0.5\ta\tb\tc");
  EXPECT_EQ(plainRow(2, "a", "b", "c"), "2.0\ta\tb\tc");
  EXPECT_EQ(plainRow(1, "", "", ""), "1.0\t\t\t");
  EXPECT_EQ(plainRow(1e-7, "x\ty", "b", "c"), "0.0000001\tx<tab>y\tb\tc");
  EXPECT_EQ(plainRow(0, "x\t\ty", "<tab>", "c\r"), "0.0\tx<tab><tab>y\t<tab>\tc\r");
  EXPECT_EQ(plainRow(-0.0, "\t", "é", "c"), "-0.0\t<tab>\té\tc");
  EXPECT_EQ(plainRow(std::numeric_limits<double>::quiet_NaN(), "a", "b", "c"), "NaN\ta\tb\tc");
  EXPECT_EQ(plainRow(inf, "a", "b", "c"), "Infinity\ta\tb\tc");
  EXPECT_EQ(plainRow(-inf, "a", "b", "c"), "-Infinity\ta\tb\tc");
}

TEST(RowTexts, DiffRowIsTheChangeThenBothOutputs) {
  std::string row;
  // The change is the second score less the first, 1.0 - 0.0, and the outputs follow in the order
  // of the pair.
  appendDiffRow(row, RecordPairView{{"a\tb", "x", "y", 1, 0.0}, {"a\tb", "x", "x", 1, 1.0}});
  EXPECT_EQ(row, "1.0\ta<tab>b\tx\ty\tx");
  row.clear();
  appendDiffRow(row, RecordPairView{{"i", "e", "o2", 1, 0.75}, {"i", "e", "o1", 1, 0.5}});
  EXPECT_EQ(row, "-0.25\ti\te\to2\to1");
}

TEST(RowTexts, PrependedTabsAndNumberFormats) {
  std::string row = "first";
  // A TAB goes before each added field, so an empty list leaves the row unchanged.
  appendPrependedTabs(row, {"x"});
  EXPECT_EQ(row, "first\tx");
  appendPrependedTabs(row, {});
  EXPECT_EQ(row, "first\tx");
  appendPrependedTabs(row, {"3", "0.5"});
  EXPECT_EQ(row, "first\tx\t3\t0.5");

  // Means have 8 decimals and p-values 20, never an exponent, so a value too small for them shows
  // as zero.
  EXPECT_EQ(meanScoreText(0.125), "0.12500000");
  EXPECT_EQ(meanScoreText(5e-9), "0.00000000");
  EXPECT_EQ(meanScoreText(8.666666666666666), "8.66666667");
  EXPECT_EQ(pValueText(1e-25), "0.00000000000000000000");
  EXPECT_EQ(pValueText(0.25), "0.25000000000000000000");
  EXPECT_EQ(pValueText(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

// Records 1 and 2, then a failure.
class FailingAfterTwo final : public support::Stream<LineRecordView> {
 public:
  std::optional<LineRecordView> next() override {
    // Counting comes before the test, so the pulls give records 1 and 2 and the third throws.
    if (++pulls_ > 2) throw std::runtime_error("bad third line");
    return LineRecordView{"in", "exp", "out", pulls_, 0.75};
  }

 private:
  RecordNumber pulls_ = 0;
};

TEST(RowTexts, RowsBeforeAFailureAreWritten) {
  std::ostringstream out;
  FailingAfterTwo records;
  // The exception must reach the caller, and the two rows made before it must already be in the
  // stream.
  EXPECT_THROW(writeRows(records, appendPlainRow, out), std::runtime_error);
  EXPECT_EQ(out.str(), "0.75\tin\texp\tout\n0.75\tin\texp\tout\n");
}

}  // namespace
}  // namespace vantu
