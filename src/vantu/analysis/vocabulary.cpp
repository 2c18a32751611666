#include "vantu/analysis/vocabulary.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "vantu/vantu_exception.hpp"

namespace vantu {

const std::uint32_t* Vocabulary::find(std::string_view text, std::uint64_t hash) const {
  const Numbers::Entry* entry = numbers_.find(text, hash);
  return entry ? &entry->value : nullptr;
}

std::uint32_t Vocabulary::add(std::string_view text, std::uint64_t hash) {
  if (texts_.size() == kMaxSize) {
    if (const std::uint32_t* known = find(text, hash)) return *known;
    throw VantuException(failure::OtherException{"more than " + std::to_string(kMaxSize) +
                                                 " distinct words to rank features by"});
  }
  const auto number = static_cast<std::uint32_t>(texts_.size());
  const Numbers::Insertion insertion = numbers_.insert(text, hash, number);
  if (insertion.added) texts_.push_back(&insertion.entry);
  return insertion.entry.value;
}

std::vector<std::uint32_t> Vocabulary::placesInTextOrder() const {
  std::vector<std::uint32_t> byText(texts_.size());
  std::iota(byText.begin(), byText.end(), std::uint32_t{0});
  std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) { return text(a) < text(b); });
  std::vector<std::uint32_t> places(texts_.size());
  for (std::uint32_t place = 0; place < byText.size(); ++place) places[byText[place]] = place;
  return places;
}

}  // namespace vantu
