#pragma once

// The distinct texts of a run (the words of its fields, or their shapes), each numbered
// once, in the order of their first arrival from 0, so that the worst-features ranking
// holds a word as a number wherever it occurs and keeps its text only once.
//
// Lookups may run on many threads at once while nobody adds.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/byte_key_map.hpp"

namespace vantu {

class Vocabulary {
 public:
  // Numbers stay below this, so that a number leaves the top bit of 32 free.
  static constexpr std::uint32_t kMaxSize = std::uint32_t{1} << 31;

  // The number of the text, nullptr when it has none; `hash` is byteKeyHash(text).
  const std::uint32_t* find(std::string_view text, std::uint64_t hash) const;
  // The number of the text, the next one when it is new. More than kMaxSize texts are
  // an error (VantuException) naming the limit.
  std::uint32_t add(std::string_view text, std::uint64_t hash);

  std::size_t size() const { return texts_.size(); }
  std::string_view text(std::uint32_t number) const { return texts_[number]->key(); }

  // The place of every text in text order (bytes compared unsigned, a proper prefix
  // first: the order of code points for UTF-8), by number.
  std::vector<std::uint32_t> placesInTextOrder() const;

 private:
  using Numbers = support::ByteKeyMap<std::uint32_t>;

  Numbers numbers_;
  std::vector<const Numbers::Entry*> texts_;  // by number
};

}  // namespace vantu
