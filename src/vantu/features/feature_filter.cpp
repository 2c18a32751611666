#include "vantu/features/feature_filter.hpp"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "support/text_arena.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/text_forms.hpp"

namespace vantu {

namespace {

// Whether the feature text is the text of one of an item's line factors. The factors
// are rendered in order and the search stops at the first equal text.
class FeatureTextMatcher {
 public:
  explicit FeatureTextMatcher(std::string featureText)
      : text_(std::move(featureText)), mayBeCartesian_(text_.find(cartesianSeparatorText) != std::string::npos) {}

  bool matchesUnaryFactor(const std::vector<PeggedFactor>& factors) {
    for (const PeggedFactor& factor : factors) {
      rendered_.clear();
      appendPeggedFactorText(rendered_, factor);
      if (rendered_ == text_) return true;
    }
    return false;
  }

  // Every Cartesian text holds the separator, so a feature text without it needs no pair.
  bool matchesCartesianFactor(const std::vector<PeggedFactor>& factors, const ExistentialFactorSet& frequent) {
    if (!mayBeCartesian_) return false;
    const std::vector<PeggedExistentialFactor> candidates = frequentFactorsOf(factors, frequent);
    const std::vector<const PeggedExistentialFactor*> distinct = distinctFactors(candidates);
    std::vector<std::string> texts;
    texts.reserve(distinct.size());
    for (const PeggedExistentialFactor* factor : distinct) texts.push_back(renderPeggedExistentialFactor(*factor));
    return forEachCartesianPair(distinct, [&](std::size_t i, std::size_t j) { return isPairText(texts[i], texts[j]); });
  }

 private:
  // Whether the feature text is first, the separator and second.
  bool isPairText(std::string_view first, std::string_view second) const {
    const std::string_view text = text_;
    return text.size() == first.size() + cartesianSeparatorText.size() + second.size() && text.starts_with(first) &&
           text.substr(first.size()).starts_with(cartesianSeparatorText) && text.ends_with(second);
  }

  std::string text_;
  bool mayBeCartesian_;
  std::string rendered_;
};

// The items of the line-by-line stream: a record, cut whole.
struct RecordItems {
  using Element = LineRecordView;
  static void appendFactors(const FactorExtraction& extraction, const LineRecordView& record,
                            std::vector<PeggedFactor>& factors) {
    appendRecordFactors(extraction, record, factors);
  }
  static LineRecordView keep(support::TextArena& arena, const LineRecordView& record) {
    return keepRecord(arena, record);
  }
};

// The items of a diff: a pair, cut by its main output's record.
struct PairItems {
  using Element = RecordPairView;
  static void appendFactors(const FactorExtraction& extraction, const RecordPairView& pair,
                            std::vector<PeggedFactor>& factors) {
    appendRecordFactors(extraction, pair.second, factors);
  }
  static RecordPairView keep(support::TextArena& arena, const RecordPairView& pair) { return keepPair(arena, pair); }
};

// Without --cartesian: one item at a time, by its unary factors.
template <typename Items>
class UnaryFeatureFilter final : public support::Stream<typename Items::Element> {
  using Element = typename Items::Element;

 public:
  UnaryFeatureFilter(std::string featureText, FactorExtraction extraction, support::StreamPtr<Element> upstream)
      : matcher_(std::move(featureText)), extraction_(std::move(extraction)), upstream_(std::move(upstream)) {}

  std::optional<Element> next() override {
    while (std::optional<Element> element = upstream_->next()) {
      factors_.clear();
      Items::appendFactors(extraction_, *element, factors_);
      if (matcher_.matchesUnaryFactor(factors_)) return element;
    }
    return std::nullopt;
  }

 private:
  FeatureTextMatcher matcher_;
  FactorExtraction extraction_;
  support::StreamPtr<Element> upstream_;
  std::vector<PeggedFactor> factors_;  // of the item in hand, its capacity kept
};

// With --cartesian: every item read and cut first, the frequent factors counted over all
// of them, then the items tested in their order.
template <typename Items>
class CartesianFeatureFilter final : public support::Stream<typename Items::Element> {
  using Element = typename Items::Element;

 public:
  CartesianFeatureFilter(std::string featureText, FactorExtraction extraction, support::StreamPtr<Element> upstream)
      : matcher_(std::move(featureText)), extraction_(std::move(extraction)), upstream_(std::move(upstream)) {}

  std::optional<Element> next() override {
    if (upstream_) collect();
    while (position_ < items_.size()) {
      const std::size_t i = position_++;
      if (matcher_.matchesUnaryFactor(factors_[i]) || matcher_.matchesCartesianFactor(factors_[i], frequent_)) {
        return items_[i];
      }
    }
    return std::nullopt;
  }

 private:
  void collect() {
    FactorCountMap counts;
    while (std::optional<Element> element = upstream_->next()) {
      items_.push_back(Items::keep(texts_, *element));
      Items::appendFactors(extraction_, items_.back(), factors_.emplace_back());
      countExistentialFactors(factors_.back(), counts);
    }
    upstream_.reset();
    frequent_ = frequentExistentialFactors(counts, cartesianFrequencyThreshold(extraction_.options));
  }

  FeatureTextMatcher matcher_;
  FactorExtraction extraction_;
  support::StreamPtr<Element> upstream_;  // until every item is read
  support::TextArena texts_;
  std::vector<Element> items_;
  std::vector<std::vector<PeggedFactor>> factors_;
  ExistentialFactorSet frequent_;
  std::size_t position_ = 0;
};

template <typename Items>
support::StreamPtr<typename Items::Element> filterByFeature(const std::optional<std::string>& featureText,
                                                            FactorExtraction extraction,
                                                            support::StreamPtr<typename Items::Element> items) {
  if (!featureText) return items;
  if (extraction.options.cartesian) {
    return std::make_unique<CartesianFeatureFilter<Items>>(*featureText, std::move(extraction), std::move(items));
  }
  return std::make_unique<UnaryFeatureFilter<Items>>(*featureText, std::move(extraction), std::move(items));
}

}  // namespace

support::StreamPtr<LineRecordView> filterItemsByFeature(const std::optional<std::string>& featureText,
                                                        FactorExtraction extraction,
                                                        support::StreamPtr<LineRecordView> records) {
  return filterByFeature<RecordItems>(featureText, std::move(extraction), std::move(records));
}

support::StreamPtr<RecordPairView> filterPairsByFeature(const std::optional<std::string>& featureText,
                                                        FactorExtraction extraction,
                                                        support::StreamPtr<RecordPairView> pairs) {
  extraction.references = nullptr;
  return filterByFeature<PairItems>(featureText, std::move(extraction), std::move(pairs));
}

}  // namespace vantu
