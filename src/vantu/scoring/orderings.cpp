#include "vantu/scoring/orderings.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/statistics/natural_merge_sort.hpp"
#include "support/fatal.hpp"

namespace vantu {

std::optional<ScoreSort> scoreSortFor(ResultOrdering ordering, MetricOrdering direction) {
  const bool lowerIsBetter = direction == MetricOrdering::TheLowerTheBetter;
  switch (ordering) {
    case ResultOrdering::KeepTheOriginalOrder:
      return std::nullopt;
    case ResultOrdering::FirstTheWorst:
      return lowerIsBetter ? ScoreSort::Descending : ScoreSort::Ascending;
    case ResultOrdering::FirstTheBest:
      return lowerIsBetter ? ScoreSort::Ascending : ScoreSort::Descending;
  }
  support::fatal("unknown result ordering");
}

namespace {

// ---- the rows held by a sort ----
//
// Each element read is packed into one room of an arena as it arrives: its numbers and
// the lengths of its texts as varints, then the texts side by side; what the sort moves is
// a record of its key and that room's place. So a held element costs its texts and a few
// bytes beyond them, and handing it out reads one small contiguous room.

std::size_t varintSize(std::uint64_t value) {
  std::size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

char* writeVarint(std::uint64_t value, char* out) {
  while (value >= 0x80) {
    *out++ = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
  return out;
}

std::uint64_t readVarint(const char*& in) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

char* writeDouble(double value, char* out) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

double readDouble(const char*& in) {
  double value = 0.0;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

// Texts written as their lengths, then their bytes.
template <std::size_t N>
std::size_t textsSize(const std::array<std::string_view, N>& texts) {
  std::size_t size = 0;
  for (const std::string_view text : texts) size += varintSize(text.size()) + text.size();
  return size;
}

template <std::size_t N>
char* writeTexts(const std::array<std::string_view, N>& texts, char* out) {
  for (const std::string_view text : texts) out = writeVarint(text.size(), out);
  for (const std::string_view text : texts) out = std::copy(text.begin(), text.end(), out);
  return out;
}

template <std::size_t N>
std::array<std::string_view, N> readTexts(const char* in) {
  std::array<std::size_t, N> sizes{};
  for (std::size_t& size : sizes) size = readVarint(in);
  std::array<std::string_view, N> texts;
  for (std::size_t i = 0; i < N; ++i) {
    texts[i] = std::string_view(in, sizes[i]);
    in += sizes[i];
  }
  return texts;
}

// A scored record: its number and three texts; its score is its key.
struct RecordRows {
  using View = LineRecordView;
  static double key(const View& record) { return record.score; }
  static std::array<std::string_view, 3> texts(const View& record) {
    return {record.input, record.expected, record.output};
  }
  static std::size_t size(const View& record) { return varintSize(record.lineNumber) + textsSize(texts(record)); }
  static void write(const View& record, char* out) { writeTexts(texts(record), writeVarint(record.lineNumber, out)); }
  static View read(const char* in, double key) {
    const RecordNumber number = readVarint(in);
    const auto [input, expected, output] = readTexts<3>(in);
    return View{input, expected, output, number, key};
  }
};

// A diff pair: both scores and numbers, and its texts, the second record's input and
// expected texts only where they differ from the first's (an empty text for the same).
struct PairRows {
  using View = RecordPairView;
  static double key(const View& pair) { return scoreChange(pair); }
  static std::array<std::string_view, 6> texts(const View& pair) {
    const auto unlessSame = [](std::string_view text, std::string_view first) {
      return text == first ? std::string_view() : text;
    };
    return {pair.first.input,  pair.first.expected, pair.first.output, unlessSame(pair.second.input, pair.first.input),
            unlessSame(pair.second.expected, pair.first.expected), pair.second.output};
  }
  // Which of the second record's input and expected texts are the first's.
  static std::uint64_t sameTexts(const View& pair) {
    return (pair.second.input == pair.first.input ? 1 : 0) | (pair.second.expected == pair.first.expected ? 2 : 0);
  }
  static std::size_t size(const View& pair) {
    return 2 * sizeof(double) + varintSize(pair.first.lineNumber) + varintSize(pair.second.lineNumber) + 1 +
           textsSize(texts(pair));
  }
  static void write(const View& pair, char* out) {
    out = writeDouble(pair.first.score, out);
    out = writeDouble(pair.second.score, out);
    out = writeVarint(pair.first.lineNumber, out);
    out = writeVarint(pair.second.lineNumber, out);
    out = writeVarint(sameTexts(pair), out);
    writeTexts(texts(pair), out);
  }
  static View read(const char* in, double) {
    const double firstScore = readDouble(in);
    const double secondScore = readDouble(in);
    const RecordNumber firstNumber = readVarint(in);
    const RecordNumber secondNumber = readVarint(in);
    const std::uint64_t same = readVarint(in);
    const auto texts = readTexts<6>(in);
    const LineRecordView first{texts[0], texts[1], texts[2], firstNumber, firstScore};
    const LineRecordView second{(same & 1) ? texts[0] : texts[3], (same & 2) ? texts[1] : texts[4], texts[5],
                                secondNumber, secondScore};
    return View{first, second};
  }
};

// The key of an element and the place of its room: places grow in arrival order.
struct HeldElement {
  double key;
  std::uint64_t place;
};

// The held elements in one block that grows by realloc, which moves a large block in the
// address space rather than copying it: never two copies of the elements at once.
class HeldElements {
 public:
  HeldElements() = default;
  HeldElements(const HeldElements&) = delete;
  HeldElements& operator=(const HeldElements&) = delete;
  ~HeldElements() { std::free(elements_); }

  void push_back(const HeldElement& element) {
    if (size_ == capacity_) grow();
    elements_[size_++] = element;
  }
  std::size_t size() const { return size_; }
  HeldElement* begin() { return elements_; }
  HeldElement* end() { return elements_ + size_; }
  const HeldElement& operator[](std::size_t i) const { return elements_[i]; }

 private:
  void grow() {
    const std::size_t capacity = std::max<std::size_t>(1024, 2 * capacity_);
    void* grown = std::realloc(elements_, capacity * sizeof(HeldElement));
    if (grown == nullptr) throw std::bad_alloc();
    elements_ = static_cast<HeldElement*>(grown);
    capacity_ = capacity;
  }

  HeldElement* elements_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
static_assert(std::is_trivially_copyable_v<HeldElement>);

// The bits of a key (not NaN) as an unsigned number in the key's order, -0.0 as 0.0; all
// bits flipped for the descending order.
std::uint64_t orderBits(double key, ScoreSort sort) {
  const auto bits = std::bit_cast<std::uint64_t>(key == 0.0 ? 0.0 : key);
  const std::uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  return sort == ScoreSort::Ascending ? ascending : ~ascending;
}

// Sorts by (orderBits of the key, place) in place: by the byte of the order bits at
// `shift`, then each group by the bytes after it, a group of one key by place, a small
// group by comparison.
void sortByKeyBits(HeldElement* first, HeldElement* last, int shift, ScoreSort sort) {
  const auto byteOf = [shift, sort](const HeldElement& element) {
    return static_cast<std::size_t>((orderBits(element.key, sort) >> shift) & 0xFF);
  };
  constexpr std::ptrdiff_t kSmallGroup = 64;
  if (last - first <= kSmallGroup) {
    std::sort(first, last, [sort](const HeldElement& a, const HeldElement& b) {
      const std::uint64_t x = orderBits(a.key, sort);
      const std::uint64_t y = orderBits(b.key, sort);
      return x < y || (x == y && a.place < b.place);
    });
    return;
  }
  std::array<std::size_t, 256> counts{};
  for (const HeldElement* element = first; element < last; ++element) ++counts[byteOf(*element)];
  std::array<std::size_t, 256> starts{};
  std::array<std::size_t, 256> filled{};
  for (std::size_t byte = 1; byte < 256; ++byte) starts[byte] = starts[byte - 1] + counts[byte - 1];
  filled = starts;
  // Each element swapped into the group of its byte until every group is full.
  for (std::size_t byte = 0; byte < 256; ++byte) {
    while (filled[byte] < starts[byte] + counts[byte]) {
      HeldElement element = first[filled[byte]];
      for (std::size_t own = byteOf(element); own != byte; own = byteOf(element)) {
        std::swap(element, first[filled[own]++]);
      }
      first[filled[byte]++] = element;
    }
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    HeldElement* const group = first + starts[byte];
    if (counts[byte] < 2) continue;
    if (shift == 0) {
      std::sort(group, group + counts[byte],
                [](const HeldElement& a, const HeldElement& b) { return a.place < b.place; });
    } else {
      sortByKeyBits(group, group + counts[byte], shift - 8, sort);
    }
  }
}

// Sorts the elements, held in arrival order, by key: stably, equal keys in arrival order.
// Where a key is NaN the comparison is no order, and the natural merge sort decides where
// each element lands, as it always has; without one, any stable sort gives the same
// order, here the sort of (key, place) pairs in place.
void sortHeld(HeldElements& elements, ScoreSort sort, bool anyNaN) {
  if (anyNaN) {
    const bool ascending = sort == ScoreSort::Ascending;
    std::vector<HeldElement> list(elements.begin(), elements.end());
    naturalMergeSort(list, [ascending](const HeldElement& a, const HeldElement& b) {
      return (ascending ? compareNumbers(a.key, b.key) : compareNumbers(b.key, a.key)) == Ordering::Greater;
    });
    std::copy(list.begin(), list.end(), elements.begin());
    return;
  }
  sortByKeyBits(elements.begin(), elements.end(), 56, sort);
}

// Reads every element at the first pull, packing each into the stage's arena, then hands
// the elements out sorted by key, fetching the rooms a few elements ahead.
template <typename Rows>
class SortingStage final : public support::Stream<typename Rows::View> {
  using View = typename Rows::View;

 public:
  SortingStage(support::StreamPtr<View> upstream, ScoreSort sort) : upstream_(std::move(upstream)), sort_(sort) {}

  std::optional<View> next() override {
    if (upstream_) sortAll();
    if (position_ == elements_.size()) return std::nullopt;
    constexpr std::size_t kAhead = 64;
    if (position_ + kAhead < elements_.size()) {
      rows_.prefetch(elements_[position_ + kAhead].place);
    }
    const HeldElement& element = elements_[position_++];
    return Rows::read(rows_.at(element.place), element.key);
  }

 private:
  void sortAll() {
    bool anyNaN = false;
    while (std::optional<View> view = upstream_->next()) {
      const support::TextArena::Room room = rows_.room(Rows::size(*view));
      Rows::write(*view, room.bytes);
      const double key = Rows::key(*view);
      anyNaN = anyNaN || std::isnan(key);
      elements_.push_back(HeldElement{key, room.place});
    }
    upstream_.reset();
    sortHeld(elements_, sort_, anyNaN);
  }

  support::StreamPtr<View> upstream_;
  ScoreSort sort_;
  support::TextArena rows_;
  HeldElements elements_;
  std::size_t position_ = 0;
};

}  // namespace

// The sort of the stages, each score held with its position as its place.
std::vector<std::size_t> sortedScorePositions(const std::vector<double>& scores, ScoreSort sort) {
  HeldElements elements;
  bool anyNaN = false;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    anyNaN = anyNaN || std::isnan(scores[i]);
    elements.push_back(HeldElement{scores[i], i});
  }
  sortHeld(elements, sort, anyNaN);
  std::vector<std::size_t> positions;
  positions.reserve(elements.size());
  for (const HeldElement& element : elements) positions.push_back(static_cast<std::size_t>(element.place));
  return positions;
}

support::StreamPtr<LineRecordView> orderLineRecords(ResultOrdering ordering, MetricOrdering direction,
                                                    support::StreamPtr<LineRecordView> records) {
  const std::optional<ScoreSort> sort = scoreSortFor(ordering, direction);
  if (!sort) return records;
  return std::make_unique<SortingStage<RecordRows>>(std::move(records), *sort);
}

support::StreamPtr<RecordPairView> orderByScoreChange(ResultOrdering ordering, MetricOrdering direction,
                                                      support::StreamPtr<RecordPairView> pairs) {
  const std::optional<ScoreSort> sort = scoreSortFor(ordering, direction);
  if (!sort) return pairs;
  return std::make_unique<SortingStage<PairRows>>(std::move(pairs), *sort);
}

}  // namespace vantu
