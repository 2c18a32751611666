#include "vantu/features/feature_filter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "support/text_arena.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {

namespace {

// What one test of an item works in, kept from item to item by one thread.
struct Scratch {
  std::vector<PeggedFactor> factors;
  std::string rendered;
};

// Whether the feature text is the text of one of an item's line factors. The factors
// are rendered in order and the search stops at the first equal text.
class FeatureTextMatcher {
 public:
  explicit FeatureTextMatcher(std::string featureText)
      : text_(std::move(featureText)), mayBeCartesian_(text_.find(cartesianSeparatorText) != std::string::npos) {}

  bool matchesUnaryFactor(const std::vector<PeggedFactor>& factors, std::string& rendered) const {
    for (const PeggedFactor& factor : factors) {
      rendered.clear();
      appendPeggedFactorText(rendered, factor);
      if (rendered == text_) return true;
    }
    return false;
  }

  // Whether one of the unary factors of the item's fields has the text. Every factor's
  // text begins with its field's namespace text and ":", so only the fields whose
  // namespace text and ":" begin the feature text are cut; every field is still
  // resolved, so a pointer past its reference fails as in the whole extraction.
  template <typename ForEachField>
  bool matchesUnaryFactorOfAField(ForEachField forEachField, const FactorExtraction& extraction,
                                  Scratch& scratch) const {
    bool found = false;
    forEachField([&](const FactorNamespace& ns, std::string_view text) {
      if (found || !mayHoldFactorsOf(ns, scratch.rendered)) return;
      scratch.factors.clear();
      appendResolvedFieldFactors(extraction, ns, text, scratch.factors);
      found = matchesUnaryFactor(scratch.factors, scratch.rendered);
    });
    return found;
  }

  // Every Cartesian text holds the separator, so a feature text without it names no pair.
  bool mayBeCartesian() const { return mayBeCartesian_; }

  // A pair's text is the first factor's text, the separator and the second's: whether a
  // factor of this text may stand first in the pair of the feature text, or second, and
  // whether two that may have the lengths that make it up.
  bool mayBeFirstOfPair(std::string_view factorText) const {
    return text_.starts_with(factorText) &&
           std::string_view(text_).substr(factorText.size()).starts_with(cartesianSeparatorText);
  }
  bool mayBeSecondOfPair(std::string_view factorText) const {
    return text_.size() >= factorText.size() + cartesianSeparatorText.size() && text_.ends_with(factorText) &&
           std::string_view(text_).substr(0, text_.size() - factorText.size()).ends_with(cartesianSeparatorText);
  }
  bool isPairOfLengths(std::size_t first, std::size_t second) const {
    return first + cartesianSeparatorText.size() + second == text_.size();
  }

 private:
  bool mayHoldFactorsOf(const FactorNamespace& ns, std::string& rendered) const {
    rendered.clear();
    appendFactorNamespaceText(rendered, ns);
    rendered += ':';
    return text_.starts_with(rendered);
  }

  std::string text_;
  bool mayBeCartesian_;
};

// The items of the line-by-line stream: a record, cut whole.
struct RecordItems {
  using Element = LineRecordView;
  static const LineRecordView& recordOf(const LineRecordView& record) { return record; }
  static LineRecordView keep(support::TextArena& arena, const LineRecordView& record) {
    return keepRecord(arena, record);
  }
};

// The items of a diff: a pair, cut by its main output's record.
struct PairItems {
  using Element = RecordPairView;
  static const LineRecordView& recordOf(const RecordPairView& pair) { return pair.second; }
  static RecordPairView keep(support::TextArena& arena, const RecordPairView& pair) { return keepPair(arena, pair); }
};

// Runs work(i, scratch) for every item of a batch, in tasks of support::kItemsPerTask
// items with a scratch each: on every thread of the run, or on this thread alone with a
// tokenizer, whose patterns are not to be shared. The work of an item depends on that
// item alone, so the results are the same either way; the failure of the lowest failing
// item is returned.
class BatchWorkers {
 public:
  BatchWorkers(const FactorExtraction& extraction, unsigned threads) : tasks_(extraction.tokenizer ? 1 : threads) {}

  template <typename Work>
  [[nodiscard]] support::FirstFailure run(std::size_t count, Work work) {
    scratch_.resize(support::OrderedTasks::taskCount(count, support::kItemsPerTask));
    return tasks_.forEachItemAll(count, support::kItemsPerTask,
                                 [&](std::size_t i, std::size_t task) { work(i, scratch_[task]); });
  }

 private:
  support::OrderedTasks tasks_;
  std::vector<Scratch> scratch_;  // one per task, kept from batch to batch
};

// The header's names are read at their first use: before the workers share them.
void readHeaderNames(const FactorExtraction& extraction) {
  if (extraction.inputHeader) extraction.inputHeader->columnNames();
}

// Without --cartesian: items by their unary factors, read a batch at a time and tested
// on every thread (one thread with a tokenizer, whose patterns are not to be shared);
// they pass in their order, and a failure comes after the items before it, as testing
// one after another would give.
template <typename Items>
class UnaryFeatureFilter final : public support::Stream<typename Items::Element> {
  using Element = typename Items::Element;

 public:
  UnaryFeatureFilter(std::string featureText, FactorExtraction extraction, support::StreamPtr<Element> upstream,
                     unsigned threads)
      : matcher_(std::move(featureText)),
        extraction_(std::move(extraction)),
        upstream_(std::move(upstream)),
        workers_(extraction_, threads) {}

  std::optional<Element> next() override {
    while (true) {
      while (position_ < count_) {
        const std::size_t i = position_++;
        if (i == testingFailure_.index()) fail(testingFailure_.exception());
        if (passes_[i]) return items_[i];
      }
      if (readingFailure_) fail(readingFailure_);
      if (!upstream_) return std::nullopt;
      readBatch();
      testBatch();
    }
  }

 private:
  [[noreturn]] void fail(std::exception_ptr failure) {
    upstream_.reset();
    count_ = position_ = 0;
    readingFailure_ = nullptr;
    std::rethrow_exception(failure);
  }

  void readBatch() {
    texts_.reset();
    count_ = position_ = 0;
    try {
      while (count_ < support::kItemBatch) {
        std::optional<Element> item = upstream_->next();
        if (!item) {
          upstream_.reset();
          return;
        }
        if (count_ == items_.size()) items_.emplace_back();
        items_[count_++] = Items::keep(texts_, *item);
      }
    } catch (...) {
      readingFailure_ = std::current_exception();
      upstream_.reset();
    }
  }

  void testBatch() {
    passes_.assign(count_, 0);
    readHeaderNames(extraction_);
    testingFailure_ = workers_.run(count_, [this](std::size_t i, Scratch& scratch) { test(i, scratch); });
  }

  void test(std::size_t i, Scratch& scratch) {
    const LineRecordView& record = Items::recordOf(items_[i]);
    passes_[i] = matcher_.matchesUnaryFactorOfAField(
        [&](const FieldVisitor& visit) { forEachRecordField(extraction_, record, visit); }, extraction_, scratch);
  }

  const FeatureTextMatcher matcher_;
  FactorExtraction extraction_;
  support::StreamPtr<Element> upstream_;  // until its end or failure
  BatchWorkers workers_;
  support::TextArena texts_;              // of the batch's items
  std::vector<Element> items_;            // reused from batch to batch
  std::vector<char> passes_;              // by item of the batch, set on the threads
  support::FirstFailure testingFailure_;  // of the batch
  std::size_t count_ = 0;                 // items in the batch
  std::size_t position_ = 0;              // the next one to hand out
  std::exception_ptr readingFailure_;     // after the batch's items
};

// With --cartesian: every item read and cut first, its unary factors tested at once
// and its existential factors counted (each kept as the number of its distinct factor,
// so that memory holds the items' texts and four bytes per factor, not the factors);
// then the items that no unary factor passed are tested by the pairs of their frequent
// factors, in their order.
template <typename Items>
class CartesianFeatureFilter final : public support::Stream<typename Items::Element> {
  using Element = typename Items::Element;
  using FactorId = std::uint32_t;

 public:
  CartesianFeatureFilter(std::string featureText, FactorExtraction extraction, support::StreamPtr<Element> upstream,
                         unsigned threads)
      : matcher_(std::move(featureText)),
        extraction_(std::move(extraction)),
        upstream_(std::move(upstream)),
        workers_(extraction_, threads) {}

  std::optional<Element> next() override {
    if (upstream_) collect();
    while (position_ < items_.size()) {
      const std::size_t i = position_++;
      if (passesByUnaryFactor_[i] || passesByPair(i)) return items_[i];
    }
    return std::nullopt;
  }

 private:
  // An item of the batch in hand: what its extraction gave.
  struct Cut {
    bool passes = false;
    std::vector<PeggedExistentialFactor> existential;
  };

  void collect() {
    readHeaderNames(extraction_);
    std::exception_ptr readingFailure;
    while (upstream_ && !readingFailure) {
      const std::size_t first = items_.size();
      try {
        while (items_.size() - first < support::kItemBatch) {
          std::optional<Element> item = upstream_->next();
          if (!item) {
            upstream_.reset();
            break;
          }
          items_.push_back(Items::keep(texts_, *item));
        }
      } catch (...) {
        readingFailure = std::current_exception();
      }
      cutBatch(first);
    }
    upstream_.reset();
    if (readingFailure) std::rethrow_exception(readingFailure);
    chooseFrequentFactors();
  }

  // Cuts the items from `first` on (on every thread), then numbers and counts their
  // factors in item order; a failure of an item ends the collection there.
  void cutBatch(std::size_t first) {
    std::vector<Cut> cuts(items_.size() - first);
    const support::FirstFailure failure = workers_.run(cuts.size(), [&](std::size_t k, Scratch& scratch) {
      Cut& cut = cuts[k];
      scratch.factors.clear();
      appendRecordFactors(extraction_, Items::recordOf(items_[first + k]), scratch.factors);
      cut.passes = matcher_.matchesUnaryFactor(scratch.factors, scratch.rendered);
      cut.existential = existentialFactorsOf(scratch.factors);
    });
    if (failure) {
      upstream_.reset();
      failure.raise();
    }
    for (Cut& cut : cuts) {
      passesByUnaryFactor_.push_back(cut.passes);
      for (PeggedExistentialFactor& factor : cut.existential) factorIds_.push_back(idOf(std::move(factor)));
      itemEnds_.push_back(factorIds_.size());
    }
  }

  FactorId idOf(PeggedExistentialFactor factor) {
    const auto [entry, added] = ids_.try_emplace(std::move(factor), static_cast<FactorId>(counts_.size()));
    if (added) counts_.push_back(0);
    ++counts_[entry->second];
    return entry->second;
  }

  // Which factors may stand first and which second in the pair that the feature text
  // names: frequent ones (a count of at least the threshold) whose text begins the
  // feature text before the separator, or ends it after one; with their places in the
  // factor order, which decide which of two factors comes first.
  void chooseFrequentFactors() {
    const mpz_class threshold = cartesianFrequencyThreshold(extraction_.options);
    const std::size_t count = counts_.size();
    std::vector<const PeggedExistentialFactor*> factors(count);
    for (const auto& [factor, id] : ids_) factors[id] = &factor;
    std::vector<FactorId> byOrder(count);
    std::iota(byOrder.begin(), byOrder.end(), FactorId{0});
    std::sort(byOrder.begin(), byOrder.end(), [&](FactorId a, FactorId b) {
      return comparePeggedExistentialFactor(*factors[a], *factors[b]) == Ordering::Less;
    });
    order_.resize(count);
    for (FactorId position = 0; position < count; ++position) order_[byOrder[position]] = position;
    firstLengths_.assign(count, kNotInThePair);
    secondLengths_.assign(count, kNotInThePair);
    if (matcher_.mayBeCartesian()) {
      for (FactorId id = 0; id < count; ++id) {
        if (cmp(threshold, static_cast<unsigned long>(counts_[id])) > 0) continue;
        const std::string text = renderPeggedExistentialFactor(*factors[id]);
        if (matcher_.mayBeFirstOfPair(text)) firstLengths_[id] = text.size();
        if (matcher_.mayBeSecondOfPair(text)) secondLengths_[id] = text.size();
      }
    }
    ids_.clear();
  }

  // Whether two of the item's frequent factors, the lesser first, make the pair of the
  // feature text.
  bool passesByPair(std::size_t i) const {
    firsts_.clear();
    seconds_.clear();
    for (std::size_t k = i == 0 ? 0 : itemEnds_[i - 1]; k < itemEnds_[i]; ++k) {
      const FactorId id = factorIds_[k];
      if (firstLengths_[id] != kNotInThePair) firsts_.push_back(id);
      if (secondLengths_[id] != kNotInThePair) seconds_.push_back(id);
    }
    for (const FactorId a : firsts_) {
      for (const FactorId b : seconds_) {
        if (order_[a] < order_[b] && matcher_.isPairOfLengths(firstLengths_[a], secondLengths_[b])) return true;
      }
    }
    return false;
  }

  static constexpr std::size_t kNotInThePair = static_cast<std::size_t>(-1);

  const FeatureTextMatcher matcher_;
  FactorExtraction extraction_;
  support::StreamPtr<Element> upstream_;  // until every item is read
  BatchWorkers workers_;
  support::TextArena texts_;
  std::vector<Element> items_;
  std::vector<bool> passesByUnaryFactor_;
  std::vector<FactorId> factorIds_;      // the existential factors of every item, one after the other
  std::vector<std::size_t> itemEnds_;    // where each item's factors end in factorIds_
  std::unordered_map<PeggedExistentialFactor, FactorId, PeggedExistentialFactorHash> ids_;  // while collecting
  std::vector<std::uint64_t> counts_;         // by factor number
  std::vector<FactorId> order_;               // the place of each factor in the factor order
  std::vector<std::size_t> firstLengths_;     // the text's length of a factor that may come first
  std::vector<std::size_t> secondLengths_;    // the same for second
  mutable std::vector<FactorId> firsts_;      // of the item in hand
  mutable std::vector<FactorId> seconds_;
  std::size_t position_ = 0;
};

template <typename Items>
support::StreamPtr<typename Items::Element> filterByFeature(const std::optional<std::string>& featureText,
                                                            FactorExtraction extraction,
                                                            support::StreamPtr<typename Items::Element> items,
                                                            unsigned threads) {
  if (!featureText) return items;
  if (extraction.options.cartesian) {
    return std::make_unique<CartesianFeatureFilter<Items>>(*featureText, std::move(extraction), std::move(items),
                                                           threads);
  }
  return std::make_unique<UnaryFeatureFilter<Items>>(*featureText, std::move(extraction), std::move(items), threads);
}

}  // namespace

support::StreamPtr<LineRecordView> filterItemsByFeature(const std::optional<std::string>& featureText,
                                                        FactorExtraction extraction,
                                                        support::StreamPtr<LineRecordView> records,
                                                        unsigned threads) {
  return filterByFeature<RecordItems>(featureText, std::move(extraction), std::move(records), threads);
}

support::StreamPtr<RecordPairView> filterPairsByFeature(const std::optional<std::string>& featureText,
                                                        FactorExtraction extraction,
                                                        support::StreamPtr<RecordPairView> pairs,
                                                        unsigned threads) {
  extraction.references = nullptr;
  return filterByFeature<PairItems>(featureText, std::move(extraction), std::move(pairs), threads);
}

}  // namespace vantu
