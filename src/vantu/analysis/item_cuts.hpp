#pragma once

// The items of a worst-features run cut into numbers and kept until they are ranked:
// for every item its score, its line number and its fields in the order of its
// factors, each field with its namespace, the numbers of its distinct words in the
// order of their first occurrence and, with numerical features, its number and length.
//
// Words (and, with word shapes, their shapes) are numbered in the order of their first
// occurrence in the run, and an item keeps a word in one to three bytes for the common
// ones: the run holds its items' words, never their texts. Everything else of an item's
// factors (shapes, bigrams) follows from its words.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "support/stream.hpp"
#include "support/ordered_tasks.hpp"
#include "vantu/analysis/featuroid_keys.hpp"
#include "vantu/analysis/vocabulary.hpp"
#include "vantu/features/factor_extraction.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// What a numerical factor adds to its featuroid: the field's number, when it reads as
// one, and its length.
struct NumericalObservation {
  std::optional<double> value;
  std::int64_t length = 0;
};

// One field of a kept item.
struct CutField {
  NamespaceId ns = 0;
  std::span<const std::uint32_t> words;  // numbers in the word vocabulary
  NumericalObservation numerical;        // with numerical features only
};

class ItemCuts {
 public:
  ItemCuts(const FactorExtraction& extraction);

  std::size_t size() const { return scores_.size(); }
  double score(std::size_t item) const { return scores_[item]; }
  // The line of the files that a message about the item names.
  RecordNumber lineNumber(std::size_t item) const { return lineNumbers_[item]; }
  const std::vector<double>& scores() const { return scores_; }
  // Items taken out of order are fetched ahead in two steps: first where the item lies
  // and its score, then, once that has come, the start of its fields.
  void prefetchPlace(std::size_t item) const {
    __builtin_prefetch(&places_[item]);
    __builtin_prefetch(&scores_[item]);
  }
  void prefetchFields(std::size_t item) const { __builtin_prefetch(bytesOf(item)); }

  const FieldNamespaces& namespaces() const { return namespaces_; }
  // One more than the largest namespace of a kept field (at least the two plain ones).
  std::size_t namespaceCount() const { return namespaceCount_; }
  // The vocabularies, until they are forgotten (once their texts are kept elsewhere).
  const Vocabulary& words() const { return words_; }
  const Vocabulary& shapes() const { return shapes_; }
  void forgetVocabularies() {
    words_ = Vocabulary();
    shapes_ = Vocabulary();
  }
  // With word shapes: the number of a word's shape, and how many shapes there are.
  std::uint32_t shapeOfWord(std::uint32_t word) const { return shapeOfWord_[word]; }
  std::size_t shapeCount() const { return shapeCount_; }

  // Calls visit(field) for every field of the item, in order; the words lie in
  // `scratch`, valid until the next field.
  template <typename Visit>
  void forEachField(std::size_t item, std::vector<std::uint32_t>& scratch, Visit visit) const;

  // The items whose cutting failed, by number, in item order; each is kept without
  // fields.
  const std::vector<std::pair<std::size_t, std::exception_ptr>>& failures() const { return failures_; }

 private:
  friend class ItemCutter;

  const std::uint8_t* bytesOf(std::size_t item) const;

  bool numericalFeatures_;
  FieldNamespaces namespaces_;
  std::size_t namespaceCount_ = 2;
  Vocabulary words_;
  Vocabulary shapes_;
  std::vector<std::uint32_t> shapeOfWord_;
  std::size_t shapeCount_ = 0;
  std::vector<double> scores_;
  std::vector<RecordNumber> lineNumbers_;
  // The items' fields in blocks of bytes, an item within one block: its place is its
  // block and offset.
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t blockSize_ = 0;
  std::vector<std::uint64_t> places_;
  std::vector<std::pair<std::size_t, std::exception_ptr>> failures_;
};

// Every record of the stream cut as `extraction` says and kept, in stream order; read a
// batch at a time and cut on the threads of `tasks`. A record whose cutting fails is
// kept as a failure; an error of the stream ends the reading and is passed on.
ItemCuts cutItems(support::Stream<LineRecordView>& records, const FactorExtraction& extraction,
                  support::OrderedTasks& tasks);

// ---- the encoding of an item ----
//
// fields, then for each field: namespace, word count, [has value (one byte), the value's
// 8 bytes when it has one, length,] the words; every number but the value as a
// variable-length integer of seven bits a byte, the lowest first.

namespace item_cut_bytes {

inline std::uint64_t readNumber(const std::uint8_t*& at) {
  std::uint64_t number = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    number |= std::uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80u) == 0) return number;
  }
}

}  // namespace item_cut_bytes

template <typename Visit>
void ItemCuts::forEachField(std::size_t item, std::vector<std::uint32_t>& scratch, Visit visit) const {
  using item_cut_bytes::readNumber;
  const std::uint8_t* at = bytesOf(item);
  const std::uint64_t fields = readNumber(at);
  for (std::uint64_t f = 0; f < fields; ++f) {
    CutField field;
    field.ns = static_cast<NamespaceId>(readNumber(at));
    const std::uint64_t count = readNumber(at);
    if (numericalFeatures_) {
      if (*at++ != 0) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b) bits |= std::uint64_t{*at++} << (8 * b);
        field.numerical.value = std::bit_cast<double>(bits);
      }
      field.numerical.length = static_cast<std::int64_t>(readNumber(at));
    }
    scratch.resize(count);
    for (std::uint64_t w = 0; w < count; ++w) scratch[w] = static_cast<std::uint32_t>(readNumber(at));
    field.words = scratch;
    visit(static_cast<const CutField&>(field));
  }
}

}  // namespace vantu
