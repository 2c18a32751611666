#pragma once

// The keys of the elements a sorting stage holds, each with the place of its room, kept in
// arrival order and then sorted by key, stably. Each is 12 bytes (the key and a 32-bit
// place) while the places fit in 32 bits; the first larger place widens every one to 16
// bytes, in the same block.

#include <cstddef>
#include <cstdint>

#include "vantu/scoring/orderings.hpp"

namespace vantu {

class HeldKeys {
 public:
  static constexpr std::uint64_t kNarrowPlaces = std::uint64_t{1} << 32;

  // Places below `narrowPlaces` (at most kNarrowPlaces) are held in the narrow form.
  explicit HeldKeys(std::uint64_t narrowPlaces = kNarrowPlaces) : narrowPlaces_(narrowPlaces) {}
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  ~HeldKeys();

  // Room for `count` keys in all, so that pushing them moves none.
  void reserve(std::size_t count);
  // Places grow with each push: they break ties of keys.
  void push(double key, std::uint64_t place);

  // Sorts by key, equal keys in arrival order, on `threads` threads. Where a key is NaN
  // the comparison is no order, and the natural merge sort decides where each element
  // lands.
  void sort(ScoreSort sort, unsigned threads = 1);

  struct Held {
    double key;
    std::uint64_t place;
  };
  std::size_t size() const { return size_; }
  Held operator[](std::size_t i) const;
  bool wide() const { return wide_; }

 private:
  std::size_t elementSize() const;
  void grow();
  void growTo(std::size_t capacity);
  void widen();

  void* block_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool wide_ = false;
  bool anyNaN_ = false;
  std::uint64_t narrowPlaces_;
};

}  // namespace vantu
