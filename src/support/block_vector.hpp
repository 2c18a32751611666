#pragma once

// A vector of many small elements kept in blocks of a fixed number of them: it grows
// without ever moving or copying what it holds (so that memory is never the old and the
// new copy at once), and it can be emptied block by block while another one fills.
// Its iterators are random-access, for std::sort and the like. Its blocks go back to the
// system as they are freed.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/large_arrays.hpp"

namespace vantu::support {

template <typename T>
class BlockVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr int kBlockBits = 16;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
  using Block = LargeArray<T>;

  template <typename Value>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(const Block* blocks, std::size_t index) : blocks_(blocks), index_(index) {}

    reference operator*() const { return blocks_[index_ >> kBlockBits][index_ & (kBlockSize - 1)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    Iterator& operator++() { return *this += 1; }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator--(int) {
      Iterator before = *this;
      --*this;
      return before;
    }
    Iterator& operator+=(difference_type n) {
      index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    const Block* blocks_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }

  void push_back(const T& element) {
    if ((size_ & (kBlockSize - 1)) == 0) blocks_.push_back(largeArray<T>(kBlockSize));
    (*this)[size_++] = element;
  }

  iterator begin() { return iterator(blocks_.data(), 0); }
  iterator end() { return iterator(blocks_.data(), size_); }
  const_iterator begin() const { return const_iterator(blocks_.data(), 0); }
  const_iterator end() const { return const_iterator(blocks_.data(), size_); }

  // Calls take(element) for every element in order, and releases each block once its
  // elements are taken; the vector is empty afterwards.
  template <typename Take>
  void drain(Take take) {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t count = std::min(kBlockSize, size_ - b * kBlockSize);
      for (std::size_t i = 0; i < count; ++i) take(std::as_const(blocks_[b][i]));
      blocks_[b].reset();
    }
    blocks_ = std::vector<Block>();
    size_ = 0;
  }

 private:
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

}  // namespace vantu::support
