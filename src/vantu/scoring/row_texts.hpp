#pragma once

// The texts of the rows of the line-by-line commands: field separators and escapes, the
// three number formats, and the plain and diff rows. Every row is its fields joined by
// single TABs, with no TAB at either end; the printers add the line end.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "support/output_buffer.hpp"
#include "support/stream.hpp"

#include "vantu/scoring/line_records.hpp"

namespace vantu {

// The separator of the fields of a row and of the two columns of a references line.
inline constexpr std::string_view rowTabText = "\t";
// What a TAB inside a field of a plain or diff row is written as.
inline constexpr std::string_view tabEscapeText = "<tab>";
// Written after every row.
inline constexpr char newlineByte = '\n';

// Written on standard error before the worst features are ranked for marking.
inline constexpr std::string_view lookingForWorstFeaturesMessage = "Looking for worst features...";

// The three number formats: "%f" for scores and changes of score (the shortest digits,
// positional), "%0.8f" for mean scores and "%0.20f" for p-values (the shortest digits
// rounded half to even); "NaN", "Infinity" and "-Infinity" in all three.
void appendScoreText(std::string& row, double score);
std::string meanScoreText(double meanScore);
std::string pValueText(double pValue);
void appendMeanScoreText(std::string& row, double meanScore);
void appendPValueText(std::string& row, double pValue);

// The fractional digits of the mean scores and the p-values.
inline constexpr std::int64_t kMeanScoreDigits = 8;
inline constexpr std::int64_t kPValueDigits = 20;
// The mean-score and p-value texts written at `out`, which has room for
// support::fixedDigitsTextBound of their digits; each returns the text's end.
char* writeMeanScoreText(char* out, double meanScore);
char* writePValueText(char* out, double pValue);

// The text with every TAB written as "<tab>" (a "<tab>" already in it stays as it is).
void appendTabEscaped(std::string& row, std::string_view text);

// A TAB before every field, in order: {a, b} gives TAB a TAB b; nothing gives nothing.
// A row is its first field followed by the others with their TABs.
void appendPrependedTabs(std::string& row, std::initializer_list<std::string_view> fields);

// The row of a scored item, without its line end: the score, then the input, expected
// and output texts, TABs inside them escaped. The line number is not printed.
void appendPlainRow(std::string& row, const LineRecordView& record);

// The row of a diff pair, without its line end: the change of score (main minus second
// output), then the input, the expected text, the second output's text and the main
// output's text, TABs inside them escaped.
void appendDiffRow(std::string& row, const RecordPairView& pair);

// Writes appendRow(row, element) of every element of the stream, each followed by the
// line end, in the order of the stream. Rows go out in large chunks; those made before an
// error of the stream are written all the same.
template <typename T, typename AppendRow>
void writeRows(support::Stream<T>& elements, AppendRow appendRow, std::ostream& out) {
  support::OutputBuffer buffer(out);
  while (std::optional<T> element = elements.next()) {
    appendRow(buffer.text(), *element);
    buffer.text() += newlineByte;
    buffer.rowDone();
  }
  buffer.flush();
}

}  // namespace vantu
