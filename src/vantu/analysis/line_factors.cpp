#include "vantu/analysis/line_factors.hpp"

#include <variant>

#include "support/byte_key_map.hpp"
#include "support/fatal.hpp"

namespace vantu {

void ItemFeaturoids::clear() {
  keys_.clear();
  occurrences_.clear();
  numericals_.clear();
}

void ItemFeaturoids::addKeyWritten(std::size_t keyBegin, std::int32_t numerical) {
  if (keys_.size() > UINT32_MAX) support::fatal("the line factors of one item exceed 4 GB");
  const std::string_view key = std::string_view(keys_).substr(keyBegin);
  occurrences_.push_back(Occurrence{support::byteKeyHash(key), static_cast<std::uint32_t>(keys_.size()), numerical});
}

void ItemFeaturoids::addUnary(const PeggedFactor& factor) {
  const std::size_t begin = keys_.size();
  appendUnaryFeaturoidKey(keys_, factor);
  std::int32_t numerical = -1;
  if (const auto* number = std::get_if<NumericalFactor>(&factor.factor)) {
    numerical = static_cast<std::int32_t>(numericals_.size());
    numericals_.push_back(NumericalObservation{number->value, number->length});
  }
  addKeyWritten(begin, numerical);
}

void ItemFeaturoids::addCartesian(std::string_view firstExistential, std::string_view secondExistential) {
  const std::size_t begin = keys_.size();
  appendCartesianFeaturoidKey(keys_, firstExistential, secondExistential);
  addKeyWritten(begin, -1);
}

std::string_view ItemFeaturoids::key(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : occurrences_[i - 1].keyEnd;
  return std::string_view(keys_).substr(begin, occurrences_[i].keyEnd - begin);
}

const NumericalObservation* ItemFeaturoids::numerical(std::size_t i) const {
  const std::int32_t index = occurrences_[i].numerical;
  return index < 0 ? nullptr : &numericals_[static_cast<std::size_t>(index)];
}

void appendUnaryLineFactors(const FactorExtraction& extraction, const LineRecordView& record,
                            std::vector<PeggedFactor>& factors, ItemFeaturoids& item) {
  factors.clear();
  appendRecordFactors(extraction, record, factors);
  for (const PeggedFactor& factor : factors) item.addUnary(factor);
}

}  // namespace vantu
