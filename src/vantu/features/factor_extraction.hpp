#pragma once

// The cutting of one evaluated item into its factors: the distinct words of the expected
// text, of every column of the input and of the output text, each pegged to its field,
// with the word shapes, bigrams and numerical factors that the options ask for. Pure:
// nothing is kept between items.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/sources/header.hpp"
#include "text/tokenizer.hpp"
#include "vantu/features/factors.hpp"
#include "vantu/features/field_texts.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/inputs/selector.hpp"
#include "vantu/results.hpp"
#include "vantu/scoring/line_records.hpp"
#include "vantu/scoring/references_file.hpp"

namespace vantu {

// How the items of a run are cut: words by the tokenizer (at SPACE, TAB and ":" without
// one); the options' wordShapes, bigrams and numericalFeatures switches (the other
// options are the callers'); the references that resolve pointers in field texts (none:
// not resolved); the input header, whose names label the input columns.
struct FactorExtraction {
  std::optional<Tokenizer> tokenizer;
  BlackBoxDebuggingOptions options;
  const References* references = nullptr;
  std::optional<TabularHeader> inputHeader;
};

// The factors of one field, all pegged to `ns`, appended in this order: after the
// field's reference pointer is resolved, a word factor per distinct word (fieldWords);
// with wordShapes a shape factor per distinct shape of those words; with bigrams the
// bigrams of neighbouring distinct words, then of neighbouring distinct shapes ("a b a c"
// gives (a, b) and (b, c)); with numericalFeatures one numerical factor of the whole text
// (readFieldNumber, its length in code points). A text that is not valid UTF-8 is read
// with every bad byte as U+FFFD.
void appendFieldTextFactors(const FactorExtraction& extraction, const FactorNamespace& ns, std::string_view text,
                            std::vector<PeggedFactor>& factors);
// The same for a text whose pointer is resolved and that is valid UTF-8 (as
// forEachItemField hands them out).
void appendResolvedFieldFactors(const FactorExtraction& extraction, const FactorNamespace& ns, std::string_view text,
                                std::vector<PeggedFactor>& factors);
std::vector<PeggedFactor> fieldTextFactors(const FactorExtraction& extraction, const FactorNamespace& ns,
                                           std::string_view text);

// The factors of a TAB-separated line, column by column, each column a field under the
// tabbed namespace of `namespaceText` and its column: numbered from 1, or named by the
// input header, whose names pair with the columns from the left (columns beyond the last
// name give nothing). Empty columns are columns; the empty line is one empty column.
void appendTabbedInputFactors(const FactorExtraction& extraction, std::string_view namespaceText,
                              std::string_view line, std::vector<PeggedFactor>& factors);
std::vector<PeggedFactor> tabbedInputFactors(const FactorExtraction& extraction, std::string_view namespaceText,
                                             std::string_view line);

// The fields of an item in the order of its factors: the expected text under "exp",
// the input line's columns (as appendTabbedInputFactors pairs them) under "in", the
// output text under "out"; each text with its reference pointer resolved and valid
// UTF-8. A caller that needs the factors of only some fields extracts only those.
using FieldVisitor = std::function<void(const FactorNamespace& ns, std::string_view resolvedText)>;
void forEachItemField(const FactorExtraction& extraction, std::string_view input, std::string_view expected,
                      std::string_view output, const FieldVisitor& visit);

// Where a field stands in its item: the expected text, an input column (from 0, only
// those that the input header names when there is one), or the output text.
struct FieldPlace {
  enum class Kind { Expected, InputColumn, Output };
  Kind kind = Kind::Expected;
  std::size_t column = 0;
};

// The numerical factor of a field's (resolved) text: the number it reads as, if any, and
// its length in code points.
NumericalFactor numericalFactorOf(std::string_view text);

// The factors of an item: those of the expected text under "exp", then of the input
// line's columns under "in", then of the output text under "out".
void appendItemTextFactors(const FactorExtraction& extraction, std::string_view input, std::string_view expected,
                           std::string_view output, std::vector<PeggedFactor>& factors);
// The same for source items (sourceItemText: Wrong and Done are empty texts).
std::vector<PeggedFactor> itemFactors(const FactorExtraction& extraction, const SourceItem<ItemTarget>& input,
                                      const SourceItem<ItemTarget>& expected, const SourceItem<ItemTarget>& output);

// The factors of a scored item's texts. A reference pointer that reaches past the end of
// its reference is an error naming the item's line: VantuException "Line N: the
// reference pointer ... points past the end of reference ...".
void appendRecordFactors(const FactorExtraction& extraction, const LineRecordView& record,
                         std::vector<PeggedFactor>& factors);
// forEachItemField over a scored item's texts, with the same error.
void forEachRecordField(const FactorExtraction& extraction, const LineRecordView& record, const FieldVisitor& visit);
// The same fields with their places instead of their namespaces: visit(FieldPlace,
// resolved text) for each.
template <typename Visit>
void forEachRecordFieldAt(const FactorExtraction& extraction, const LineRecordView& record, Visit visit);

// ---- inline definitions: the fields of an item, visited without a call through a pointer ----

namespace factor_extraction_detail {

// The field's text as its factors see it: the pointer resolved, bad bytes as U+FFFD;
// in `storage` when it differs from the field text.
std::string_view resolvedFieldText(const FactorExtraction& extraction, std::string_view text, std::string& storage);

// The error of a pointer past its reference, naming the record's line.
[[noreturn]] void throwAtLineOf(const LineRecordView& record, const std::exception& error);

// Calls visit(column, column text) for every TAB-separated column of the line (from 0)
// that the header (if any) names, in order.
template <typename Visit>
void forEachNamedColumn(const FactorExtraction& extraction, std::string_view line, Visit visit) {
  const std::size_t named = extraction.inputHeader ? extraction.inputHeader->columnNames().size() : SIZE_MAX;
  std::size_t start = 0;
  for (std::size_t column = 0; column < named; ++column) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      visit(column, line.substr(start));
      return;
    }
    visit(column, line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Calls visit(place, resolved text) for every field of the item, in the order of its
// factors.
template <typename Visit>
void forEachItemFieldAt(const FactorExtraction& extraction, std::string_view input, std::string_view expected,
                        std::string_view output, Visit&& visit) {
  std::string storage;
  const auto visitResolved = [&](FieldPlace place, std::string_view text) {
    visit(place, resolvedFieldText(extraction, text, storage));
  };
  visitResolved(FieldPlace{FieldPlace::Kind::Expected, 0}, expected);
  forEachNamedColumn(extraction, input, [&](std::size_t column, std::string_view text) {
    visitResolved(FieldPlace{FieldPlace::Kind::InputColumn, column}, text);
  });
  visitResolved(FieldPlace{FieldPlace::Kind::Output, 0}, output);
}

// Runs `extract`, turning a pointer past its reference into the error naming the line.
template <typename Extract>
void withLineOfRecord(const LineRecordView& record, Extract extract) {
  try {
    extract();
  } catch (const ReferencePointerError& error) {
    throwAtLineOf(record, error);
  }
}

}  // namespace factor_extraction_detail

template <typename Visit>
void forEachRecordFieldAt(const FactorExtraction& extraction, const LineRecordView& record, Visit visit) {
  using namespace factor_extraction_detail;
  withLineOfRecord(record, [&] { forEachItemFieldAt(extraction, record.input, record.expected, record.output, visit); });
}

}  // namespace vantu
