#include "vantu/analysis/vocabulary.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kFirstChunkSize = 4096;
constexpr std::size_t kLargestChunkSize = std::size_t{1} << 20;
// What clear() keeps of the slots: enough for the few texts of a small vocabulary.
constexpr std::size_t kSlotsKept = 256;

}  // namespace

std::uint32_t Vocabulary::add(std::string_view text, std::uint64_t hash) {
  if ((texts_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t slot = slotOf(text, hash);
  if (slots_[slot].number != 0) return slots_[slot].number - 1;
  if (texts_.size() == kMaxSize) {
    throw VantuException(failure::OtherException{"more than " + std::to_string(kMaxSize) +
                                                 " distinct words to rank features by"});
  }
  texts_.push_back(keep(text));
  slots_[slot] = Slot{leadingBytes(text), static_cast<std::uint32_t>(texts_.size()), checkOf(text, hash)};
  return static_cast<std::uint32_t>(texts_.size() - 1);
}

void Vocabulary::grow() {
  slots_.assign(slots_.empty() ? kFirstSlots : slots_.size() * 2, Slot{});
  slotMask_ = slots_.size() - 1;
  for (std::uint32_t number = 0; number < texts_.size(); ++number) {
    const std::string_view text = texts_[number];
    const std::uint64_t hash = hashOf(text);
    slots_[slotOf(text, hash)] = Slot{leadingBytes(text), number + 1, checkOf(text, hash)};
  }
}

// At the end of the last chunk; a new chunk, twice as large as the last up to a limit,
// when it does not fit, and one of its own size for a text larger than that.
std::string_view Vocabulary::keep(std::string_view text) {
  if (chunks_.empty() || chunkSize_ - chunkUsed_ < text.size()) {
    const std::size_t next = chunks_.empty() ? kFirstChunkSize : std::min(chunkSize_ * 2, kLargestChunkSize);
    chunkSize_ = std::max(next, text.size());
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
    chunkUsed_ = 0;
  }
  char* const at = chunks_.back().get() + chunkUsed_;
  std::copy(text.begin(), text.end(), at);
  chunkUsed_ += text.size();
  return {at, text.size()};
}

void Vocabulary::clear() {
  slots_.assign(std::min(slots_.size(), kSlotsKept), Slot{});
  slotMask_ = slots_.empty() ? 0 : slots_.size() - 1;
  texts_.clear();
  if (chunks_.size() > 1) chunks_.resize(1);
  chunkSize_ = chunks_.empty() ? 0 : kFirstChunkSize;
  chunkUsed_ = 0;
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
