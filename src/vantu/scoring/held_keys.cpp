#include "vantu/scoring/held_keys.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/statistics/natural_merge_sort.hpp"
#include "data/statistics/rank_pairs.hpp"
#include "support/ordered_tasks.hpp"

namespace vantu {

namespace {

// A key and its place, the key aligned to 4 bytes so that a narrow one takes 12.
#pragma pack(push, 4)
template <typename Place>
struct HeldElement {
  double key;
  Place place;
};
#pragma pack(pop)
using NarrowElement = HeldElement<std::uint32_t>;
using WideElement = HeldElement<std::uint64_t>;
static_assert(sizeof(NarrowElement) == 12 && sizeof(WideElement) == 16);
static_assert(std::is_trivially_copyable_v<NarrowElement> && std::is_trivially_copyable_v<WideElement>);

// The bits of a key (not NaN) as an unsigned number in the key's order, -0.0 as 0.0; all
// bits flipped for the descending order.
std::uint64_t orderBits(double key, ScoreSort sort) {
  const auto bits = std::bit_cast<std::uint64_t>(key == 0.0 ? 0.0 : key);
  const std::uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  return sort == ScoreSort::Ascending ? ascending : ~ascending;
}

// The elements put in place by the byte of their order bits at `shift`: on return,
// group b (the elements whose byte is b) starts at starts[b] from `first` and holds
// counts[b] elements.
struct ByteGroups {
  std::array<std::size_t, 256> starts{};
  std::array<std::size_t, 256> counts{};
};

template <typename Element>
ByteGroups groupByByte(Element* first, Element* last, int shift, ScoreSort sort) {
  const auto byteOf = [shift, sort](const Element& element) {
    return static_cast<std::size_t>((orderBits(element.key, sort) >> shift) & 0xFF);
  };
  ByteGroups groups;
  for (const Element* element = first; element < last; ++element) ++groups.counts[byteOf(*element)];
  for (std::size_t byte = 1; byte < 256; ++byte) groups.starts[byte] = groups.starts[byte - 1] + groups.counts[byte - 1];
  std::array<std::size_t, 256> filled = groups.starts;
  // Each element swapped into the group of its byte until every group is full.
  for (std::size_t byte = 0; byte < 256; ++byte) {
    while (filled[byte] < groups.starts[byte] + groups.counts[byte]) {
      Element element = first[filled[byte]];
      for (std::size_t own = byteOf(element); own != byte; own = byteOf(element)) {
        std::swap(element, first[filled[own]++]);
      }
      first[filled[byte]++] = element;
    }
  }
  return groups;
}

template <typename Element>
void sortByPlace(Element* first, Element* last) {
  std::sort(first, last, [](const Element& a, const Element& b) { return a.place < b.place; });
}

// Sorts by (orderBits of the key, place) in place: by the byte of the order bits at
// `shift`, then each group by the bytes after it, a group of one key by place, a small
// group by comparison.
template <typename Element>
void sortByKeyBits(Element* first, Element* last, int shift, ScoreSort sort) {
  constexpr std::ptrdiff_t kSmallGroup = 64;
  if (last - first <= kSmallGroup) {
    std::sort(first, last, [sort](const Element& a, const Element& b) {
      const std::uint64_t x = orderBits(a.key, sort);
      const std::uint64_t y = orderBits(b.key, sort);
      return x < y || (x == y && a.place < b.place);
    });
    return;
  }
  const ByteGroups groups = groupByByte(first, last, shift, sort);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    Element* const group = first + groups.starts[byte];
    if (groups.counts[byte] < 2) continue;
    if (shift == 0) {
      sortByPlace(group, group + groups.counts[byte]);
    } else {
      sortByKeyBits(group, group + groups.counts[byte], shift - 8, sort);
    }
  }
}

// A part of the elements still to sort by the bytes from `shift` down.
template <typename Element>
struct UnsortedPart {
  Element* first;
  Element* last;
  int shift;
};

// sortByKeyBits on several threads: the parts larger than a share of the elements are
// grouped by their next byte on this thread, until every part left is small enough;
// those are then sorted on the threads, each whole on one. The parts are disjoint, and
// each ends as sortByKeyBits leaves it, so the order is the same on any number of threads.
template <typename Element>
void sortByKeyBitsOnThreads(Element* first, Element* last, ScoreSort sort, unsigned threads) {
  constexpr std::ptrdiff_t kWorthThreads = 1 << 16;
  if (threads <= 1 || last - first < kWorthThreads) {
    sortByKeyBits(first, last, 56, sort);
    return;
  }
  const std::ptrdiff_t largePart = std::max<std::ptrdiff_t>(kWorthThreads, (last - first) / (8 * threads));
  std::vector<UnsortedPart<Element>> large{{first, last, 56}};
  std::vector<UnsortedPart<Element>> parts;
  while (!large.empty()) {
    const UnsortedPart<Element> part = large.back();
    large.pop_back();
    const ByteGroups groups = groupByByte(part.first, part.last, part.shift, sort);
    for (std::size_t byte = 0; byte < 256; ++byte) {
      if (groups.counts[byte] < 2) continue;
      Element* const group = part.first + groups.starts[byte];
      const UnsortedPart<Element> next{group, group + groups.counts[byte], part.shift - 8};
      const bool isLarge = part.shift > 0 && next.last - next.first >= largePart;
      (isLarge ? large : parts).push_back(next);
    }
  }
  support::OrderedTasks(threads).run(parts.size(), [&parts, sort](std::size_t i) {
    const UnsortedPart<Element>& part = parts[i];
    if (part.shift < 0) {
      sortByPlace(part.first, part.last);
    } else {
      sortByKeyBits(part.first, part.last, part.shift, sort);
    }
  });
}

// Without a NaN any stable sort gives the same order, here the sort of (key, place) pairs
// in place; with one, the natural merge sort's, as it always has.
template <typename Element>
void sortElements(Element* first, Element* last, ScoreSort sort, bool anyNaN, unsigned threads) {
  if (!anyNaN) {
    sortByKeyBitsOnThreads(first, last, sort, threads);
    return;
  }
  const bool ascending = sort == ScoreSort::Ascending;
  std::vector<Element> list(first, last);
  naturalMergeSort(list, [ascending](const Element& a, const Element& b) {
    return (ascending ? compareNumbers(a.key, b.key) : compareNumbers(b.key, a.key)) == Ordering::Greater;
  });
  std::copy(list.begin(), list.end(), first);
}

}  // namespace

HeldKeys::~HeldKeys() { std::free(block_); }

std::size_t HeldKeys::elementSize() const { return wide_ ? sizeof(WideElement) : sizeof(NarrowElement); }

void HeldKeys::push(double key, std::uint64_t place) {
  if (!wide_ && place >= narrowPlaces_) widen();
  if (size_ == capacity_) grow();
  anyNaN_ = anyNaN_ || std::isnan(key);
  if (wide_) {
    static_cast<WideElement*>(block_)[size_++] = WideElement{key, place};
  } else {
    static_cast<NarrowElement*>(block_)[size_++] = NarrowElement{key, static_cast<std::uint32_t>(place)};
  }
}

HeldKeys::Held HeldKeys::operator[](std::size_t i) const {
  if (wide_) {
    const WideElement element = static_cast<const WideElement*>(block_)[i];
    return Held{element.key, element.place};
  }
  const NarrowElement element = static_cast<const NarrowElement*>(block_)[i];
  return Held{element.key, element.place};
}

void HeldKeys::grow() { growTo(std::max<std::size_t>(1024, 2 * capacity_)); }

void HeldKeys::reserve(std::size_t count) {
  if (count > capacity_) growTo(count);
}

// The block grows by realloc, which moves a large block in the address space rather than
// copying it: never two copies of the elements at once.
void HeldKeys::growTo(std::size_t capacity) {
  void* const grown = std::realloc(block_, capacity * elementSize());
  if (grown == nullptr) throw std::bad_alloc();
  block_ = grown;
  capacity_ = capacity;
}

// Each element moved to its wide place from the last one down: element i's wide place
// starts at or after its narrow one, past every narrow element before it.
void HeldKeys::widen() {
  if (capacity_ > 0) {
    void* const grown = std::realloc(block_, capacity_ * sizeof(WideElement));
    if (grown == nullptr) throw std::bad_alloc();
    block_ = grown;
    auto* const bytes = static_cast<unsigned char*>(block_);
    for (std::size_t i = size_; i-- > 0;) {
      NarrowElement narrow;
      std::memcpy(&narrow, bytes + i * sizeof(NarrowElement), sizeof narrow);
      const WideElement wide{narrow.key, narrow.place};
      std::memcpy(bytes + i * sizeof(WideElement), &wide, sizeof wide);
    }
  }
  wide_ = true;
}

void HeldKeys::sort(ScoreSort sort, unsigned threads) {
  if (wide_) {
    auto* const elements = static_cast<WideElement*>(block_);
    sortElements(elements, elements + size_, sort, anyNaN_, threads);
  } else {
    auto* const elements = static_cast<NarrowElement*>(block_);
    sortElements(elements, elements + size_, sort, anyNaN_, threads);
  }
}

}  // namespace vantu
