/*
 * Cuts field texts into factors pegged to their namespaces. A text first has its reference pointer
 * resolved and its bad bytes replaced, then is split into words, from which the word, shape and
 * bigram factors are made. The item and record functions walk fields that are already resolved,
 * while the tabbed functions walk raw columns and resolve each one on the way. Texts travel as
 * views into short-lived buffers, so factors store their own copies. The record functions also add
 * the line to pointer errors.
 */
#include "vantu/features/factor_extraction.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "support/utf8.hpp"
#include "vantu/features/field_number.hpp"
#include "vantu/features/field_texts.hpp"
#include "vantu/features/word_shapes.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

PeggedFactor existentialFactor(const FactorNamespace& ns, SimpleFactor factor) {
  return PeggedFactor{ns, SimpleExistentialFactor{std::move(factor)}};
}

template <typename Atom>
void appendAtomFactors(const FactorNamespace& ns, const std::vector<std::string_view>& texts,
                       std::vector<PeggedFactor>& factors) {
  // The copy into a string is needed because the views point into buffers of the calling
  // functions, which are gone when the factors are used.
  for (const std::string_view text : texts) factors.push_back(existentialFactor(ns, SimpleAtomicFactor{Atom{std::string(text)}}));
}

template <typename Atom>
void appendBigramFactors(const FactorNamespace& ns, const std::vector<std::string_view>& texts,
                         std::vector<PeggedFactor>& factors) {
  // Starting at 1 pairs each text with the one before it, so an empty list or a single word gives
  // no bigram.
  for (std::size_t i = 1; i < texts.size(); ++i) {
    factors.push_back(existentialFactor(ns, BigramFactor{Atom{std::string(texts[i - 1])}, Atom{std::string(texts[i])}}));
  }
}

}  // namespace

namespace factor_extraction_detail {

// The result points either into the caller's text or into `storage`, so it is valid only until
// `storage` is reused. The item walk shares one `storage` among all fields, hence a visitor must
// copy what it wants to keep.
std::string_view resolvedFieldText(const FactorExtraction& extraction, std::string_view text, std::string& storage) {
  if (std::optional<std::string> resolved = resolveReferencePointer(extraction.references, text)) {
    storage = std::move(*resolved);
    text = storage;
  }
  // This comes after the pointer is resolved, so that text taken from a reference is repaired too.
  // Pure ASCII is already valid UTF-8 and skips the full validation.
  if (!support::isAscii(text) && !support::isValidUtf8(text)) {
    // The text may itself be a view of `storage` here; the repaired string is complete before the
    // assignment replaces the bytes it was read from.
    storage = support::sanitizeUtf8(text);
    text = storage;
  }
  return text;
}

void throwAtLineOf(const LineRecordView& record, const std::exception& error) {
  throw VantuException(
      failure::OtherException{"Line " + std::to_string(lineNamedFor(record)) + ": " + std::string(error.what())});
}

}  // namespace factor_extraction_detail

using factor_extraction_detail::forEachItemFieldAt;
using factor_extraction_detail::forEachNamedColumn;
using factor_extraction_detail::resolvedFieldText;
using factor_extraction_detail::withLineOfRecord;

NumericalFactor numericalFactorOf(std::string_view text) {
  // The length counts code points, not bytes: "né" has length 2 although it takes three bytes in
  // UTF-8.
  return NumericalFactor{readFieldNumber(text), static_cast<std::int64_t>(support::codePointCount(text))};
}

void appendResolvedFieldFactors(const FactorExtraction& extraction, const FactorNamespace& ns, std::string_view text,
                                std::vector<PeggedFactor>& factors) {
  const BlackBoxDebuggingOptions& options = extraction.options;
  // Declared before the words because they may point into it; it has to live until the last factor
  // is built.
  std::string tokenized;
  const std::vector<std::string_view> words = fieldWords(extraction.tokenizer, text, tokenized);
  std::vector<std::string> shapeTexts;
  std::vector<std::string_view> shapes;
  if (options.wordShapes) {
    for (const std::string_view word : words) shapeTexts.push_back(wordShape(word));
    // Distinct words can share a shape, so the shapes need their own removal of duplicates. Shape
    // bigrams therefore join neighbours in this shortened list, not the shapes of neighbouring
    // words.
    keepFirstOccurrences(shapeTexts);
    // The views are taken only once the list is final, since adding or removing strings could
    // leave them dangling.
    shapes.assign(shapeTexts.begin(), shapeTexts.end());
  }

  appendAtomFactors<TextFactor>(ns, words, factors);
  // Without wordShapes the list is empty, so neither this call nor the shape bigrams below add
  // anything.
  appendAtomFactors<ShapeFactor>(ns, shapes, factors);
  if (options.bigrams) {
    appendBigramFactors<TextFactor>(ns, words, factors);
    appendBigramFactors<ShapeFactor>(ns, shapes, factors);
  }
  // Made from the whole text rather than its words, and added once per field, even for an empty
  // text.
  if (options.numericalFeatures) factors.push_back(PeggedFactor{ns, numericalFactorOf(text)});
}

void appendFieldTextFactors(const FactorExtraction& extraction, const FactorNamespace& ns, std::string_view text,
                            std::vector<PeggedFactor>& factors) {
  std::string storage;
  appendResolvedFieldFactors(extraction, ns, resolvedFieldText(extraction, text, storage), factors);
}

std::vector<PeggedFactor> fieldTextFactors(const FactorExtraction& extraction, const FactorNamespace& ns,
                                           std::string_view text) {
  std::vector<PeggedFactor> factors;
  appendFieldTextFactors(extraction, ns, text, factors);
  return factors;
}

namespace {

// The namespace of a column: under `namespaceText`, numbered from 1 or named by the header.
FactorNamespace columnNamespace(const FactorExtraction& extraction, std::string_view namespaceText,
                                std::size_t column) {
  // The name is looked up without a bounds check: `column` must be below the number of header
  // names, which forEachNamedColumn ensures by stopping at the last one. Without a header, column
  // 0 becomes number 1.
  const ColumnRef ref = extraction.inputHeader
                            ? ColumnRef{ColumnByName{extraction.inputHeader->columnNames()[column]}}
                            : ColumnRef{ColumnByNumber{static_cast<std::int64_t>(column + 1)}};
  return FeatureTabbedNamespace{std::string(namespaceText), ref};
}

// Calls visit(column's namespace, column text) for every column that the header (if
// any) names, in order.
template <typename Visit>
void forEachInputColumn(const FactorExtraction& extraction, std::string_view namespaceText, std::string_view line,
                        Visit visit) {
  forEachNamedColumn(extraction, line, [&](std::size_t column, std::string_view text) {
    visit(columnNamespace(extraction, namespaceText, column), text);
  });
}

}  // namespace

void appendTabbedInputFactors(const FactorExtraction& extraction, std::string_view namespaceText,
                              std::string_view line, std::vector<PeggedFactor>& factors) {
  forEachInputColumn(extraction, namespaceText, line, [&](const FactorNamespace& ns, std::string_view text) {
    // The column text is still raw at this point, so it goes through the variant that resolves
    // pointers and repairs bytes.
    appendFieldTextFactors(extraction, ns, text, factors);
  });
}

std::vector<PeggedFactor> tabbedInputFactors(const FactorExtraction& extraction, std::string_view namespaceText,
                                             std::string_view line) {
  std::vector<PeggedFactor> factors;
  appendTabbedInputFactors(extraction, namespaceText, line, factors);
  return factors;
}

void forEachItemField(const FactorExtraction& extraction, std::string_view input, std::string_view expected,
                      std::string_view output, const FieldVisitor& visit) {
  // Each namespace is a temporary built for one call, so the visitor may use the references it
  // receives only until it returns.
  forEachItemFieldAt(extraction, input, expected, output, [&](FieldPlace place, std::string_view text) {
    switch (place.kind) {
      case FieldPlace::Kind::Expected:
        return visit(FeatureNamespace{std::string(expNamespaceText)}, text);
      case FieldPlace::Kind::InputColumn:
        return visit(columnNamespace(extraction, inNamespaceText, place.column), text);
      case FieldPlace::Kind::Output:
        return visit(FeatureNamespace{std::string(outNamespaceText)}, text);
    }
  });
}

void appendItemTextFactors(const FactorExtraction& extraction, std::string_view input, std::string_view expected,
                           std::string_view output, std::vector<PeggedFactor>& factors) {
  forEachItemField(extraction, input, expected, output, [&](const FactorNamespace& ns, std::string_view text) {
    // The walk has already resolved the text. Resolving it again could mistake text that came out
    // of a reference for another pointer.
    appendResolvedFieldFactors(extraction, ns, text, factors);
  });
}

std::vector<PeggedFactor> itemFactors(const FactorExtraction& extraction, const SourceItem<ItemTarget>& input,
                                      const SourceItem<ItemTarget>& expected, const SourceItem<ItemTarget>& output) {
  std::vector<PeggedFactor> factors;
  // A pointer error leaves this function unchanged, without a line, because no record is known
  // here.
  appendItemTextFactors(extraction, sourceItemText(input), sourceItemText(expected), sourceItemText(output), factors);
  return factors;
}

void appendRecordFactors(const FactorExtraction& extraction, const LineRecordView& record,
                         std::vector<PeggedFactor>& factors) {
  // When a pointer fails, the factors of the fields before it have already been appended and stay
  // in `factors`; a caller that catches the error has to discard them itself.
  withLineOfRecord(record,
                   [&] { appendItemTextFactors(extraction, record.input, record.expected, record.output, factors); });
}

void forEachRecordField(const FactorExtraction& extraction, const LineRecordView& record, const FieldVisitor& visit) {
  // Fields are visited as they are resolved, so the visitor may have seen the expected text and
  // some columns before a later pointer raises the error.
  withLineOfRecord(record, [&] { forEachItemField(extraction, record.input, record.expected, record.output, visit); });
}

}  // namespace vantu
