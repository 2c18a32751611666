/*
 * Formats scores and row fields as the TAB-separated text of output rows. Most functions append to
 * a string the caller passes in, so a row is built up piece by piece, while the write functions
 * put digits at a pointer instead. The plain and diff rows start with a number and then add their
 * fields through one escaping helper.
 */
#include "vantu/scoring/row_texts.hpp"

#include <cstdint>

#include "support/number_text.hpp"
#include "vantu/scoring/orderings.hpp"

namespace vantu {

void appendScoreText(std::string& row, double score) { support::appendPositionalText(row, score); }

std::string meanScoreText(double meanScore) { return support::fixedDigitsText(meanScore, kMeanScoreDigits); }

std::string pValueText(double pValue) { return support::fixedDigitsText(pValue, kPValueDigits); }

void appendMeanScoreText(std::string& row, double meanScore) {
  support::appendFixedDigits(row, meanScore, kMeanScoreDigits);
}

void appendPValueText(std::string& row, double pValue) { support::appendFixedDigits(row, pValue, kPValueDigits); }

char* writeMeanScoreText(char* out, double meanScore) {
  return support::writeFixedDigits(out, meanScore, kMeanScoreDigits);
}

char* writePValueText(char* out, double pValue) { return support::writeFixedDigits(out, pValue, kPValueDigits); }

// Copies the runs between TABs whole. For a, TAB, b it appends a, the escape, then b from start 2;
// a text ending in a TAB leaves an empty last run.
void appendTabEscaped(std::string& row, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', start)) {
    row.append(text, start, tab - start);
    row += tabEscapeText;
    start = tab + 1;
  }
  row.append(text, start);
}

// Fields go in unescaped, so a TAB inside one would read as a column break.
void appendPrependedTabs(std::string& row, std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    row += rowTabText;
    row += field;
  }
}

namespace {

void appendEscapedFields(std::string& row, std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    row += rowTabText;
    appendTabEscaped(row, field);
  }
}

}  // namespace

void appendPlainRow(std::string& row, const LineRecordView& record) {
  appendScoreText(row, record.score);
  appendEscapedFields(row, {record.input, record.expected, record.output});
}

// The second record's input and expected texts are not written, even where they differ from the
// first's.
void appendDiffRow(std::string& row, const RecordPairView& pair) {
  appendScoreText(row, scoreChange(pair));
  appendEscapedFields(row, {pair.first.input, pair.first.expected, pair.first.output, pair.second.output});
}

}  // namespace vantu
