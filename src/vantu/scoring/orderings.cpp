#include "vantu/scoring/orderings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fatal.hpp"
#include "support/text_arena.hpp"
#include "vantu/scoring/held_keys.hpp"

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
// the lengths of its texts, then the texts side by side; what the sort moves is
// its key and that room's place (HeldKeys). So a held element costs its texts and a few
// bytes beyond them, and handing it out reads one small contiguous room.
//
// A number is written as its difference from a base, the number of the first element
// whose room starts in the same page of places (kNumberPage bytes): one byte while
// numbers grow by less than 128 over a page, as they do in arrival order.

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

constexpr std::size_t kMaxVarintSize = 10;

// The difference from the base, modulo 2^64: one byte for a number up to 127 above it.
char* writeNumber(RecordNumber number, RecordNumber base, char* out) { return writeVarint(number - base, out); }

RecordNumber readNumber(const char*& in, RecordNumber base) { return base + readVarint(in); }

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

// The lengths of three texts: in two bytes where each is below 32, the first bit set;
// otherwise the first length as a varint of six bits in its first byte (after that clear
// bit and the bit of more to come), then the other two as varints.
constexpr std::size_t kShortLength = 32;
using Lengths = std::array<std::size_t, 3>;

bool shortLengths(const Lengths& lengths) {
  return lengths[0] < kShortLength && lengths[1] < kShortLength && lengths[2] < kShortLength;
}

std::size_t lengthsSize(const Lengths& lengths) {
  if (shortLengths(lengths)) return 2;
  return 1 + (lengths[0] >= 0x40 ? varintSize(lengths[0] >> 6) : 0) + varintSize(lengths[1]) + varintSize(lengths[2]);
}

char* writeLengths(const Lengths& lengths, char* out) {
  if (shortLengths(lengths)) {
    const std::size_t packed = lengths[0] << 10 | lengths[1] << 5 | lengths[2];
    *out++ = static_cast<char>(0x80 | packed >> 8);
    *out++ = static_cast<char>(packed & 0xFF);
    return out;
  }
  const bool more = lengths[0] >= 0x40;
  *out++ = static_cast<char>((more ? 0x40 : 0) | (lengths[0] & 0x3F));
  if (more) out = writeVarint(lengths[0] >> 6, out);
  return writeVarint(lengths[2], writeVarint(lengths[1], out));
}

Lengths readLengths(const char*& in) {
  const auto first = static_cast<unsigned char>(*in++);
  if ((first & 0x80) != 0) {
    const std::size_t packed = (first & 0x7Fu) << 8 | static_cast<unsigned char>(*in++);
    return {packed >> 10, packed >> 5 & 0x1F, packed & 0x1F};
  }
  Lengths lengths{first & 0x3Fu, 0, 0};
  if ((first & 0x40) != 0) lengths[0] |= readVarint(in) << 6;
  lengths[1] = readVarint(in);
  lengths[2] = readVarint(in);
  return lengths;
}

// Texts, three by three, written as their lengths, then their bytes.
template <std::size_t N>
Lengths lengthsOf(const std::array<std::string_view, N>& texts, std::size_t first) {
  return {texts[first].size(), texts[first + 1].size(), texts[first + 2].size()};
}

template <std::size_t N>
std::size_t textsSize(const std::array<std::string_view, N>& texts) {
  static_assert(N % 3 == 0);
  std::size_t size = 0;
  for (std::size_t i = 0; i < N; i += 3) size += lengthsSize(lengthsOf(texts, i));
  for (const std::string_view text : texts) size += text.size();
  return size;
}

template <std::size_t N>
char* writeTexts(const std::array<std::string_view, N>& texts, char* out) {
  for (std::size_t i = 0; i < N; i += 3) out = writeLengths(lengthsOf(texts, i), out);
  for (const std::string_view text : texts) out = std::copy(text.begin(), text.end(), out);
  return out;
}

template <std::size_t N>
std::array<std::string_view, N> readTexts(const char* in) {
  std::array<std::size_t, N> sizes{};
  for (std::size_t i = 0; i < N; i += 3) {
    const Lengths lengths = readLengths(in);
    std::copy(lengths.begin(), lengths.end(), sizes.begin() + i);
  }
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
  static RecordNumber number(const View& record) { return record.lineNumber; }
  static std::array<std::string_view, 3> texts(const View& record) {
    return {record.input, record.expected, record.output};
  }
  static std::size_t maxSize(const View& record) { return kMaxVarintSize + textsSize(texts(record)); }
  static char* write(const View& record, RecordNumber base, char* out) {
    return writeTexts(texts(record), writeNumber(record.lineNumber, base, out));
  }
  static View read(const char* in, double key, RecordNumber base) {
    const RecordNumber number = readNumber(in, base);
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
  static RecordNumber number(const View& pair) { return pair.first.lineNumber; }
  static std::size_t maxSize(const View& pair) {
    return 2 * sizeof(double) + 2 * kMaxVarintSize + 1 + textsSize(texts(pair));
  }
  // The second number as its difference from the first.
  static char* write(const View& pair, RecordNumber base, char* out) {
    out = writeDouble(pair.first.score, out);
    out = writeDouble(pair.second.score, out);
    out = writeNumber(pair.first.lineNumber, base, out);
    out = writeNumber(pair.second.lineNumber, pair.first.lineNumber, out);
    out = writeVarint(sameTexts(pair), out);
    return writeTexts(texts(pair), out);
  }
  static View read(const char* in, double, RecordNumber base) {
    const double firstScore = readDouble(in);
    const double secondScore = readDouble(in);
    const RecordNumber firstNumber = readNumber(in, base);
    const RecordNumber secondNumber = readNumber(in, firstNumber);
    const std::uint64_t same = readVarint(in);
    const auto texts = readTexts<6>(in);
    const LineRecordView first{texts[0], texts[1], texts[2], firstNumber, firstScore};
    const LineRecordView second{(same & 1) ? texts[0] : texts[3], (same & 2) ? texts[1] : texts[4], texts[5],
                                secondNumber, secondScore};
    return View{first, second};
  }
};

// Reads every element at the first pull, packing each into the stage's arena, then hands
// the elements out sorted by key, fetching the rooms a few elements ahead.
template <typename Rows>
class SortingStage final : public support::Stream<typename Rows::View> {
  using View = typename Rows::View;

 public:
  SortingStage(support::StreamPtr<View> upstream, ScoreSort sort, unsigned threads)
      : upstream_(std::move(upstream)), sort_(sort), threads_(threads) {}

  std::optional<View> next() override {
    if (upstream_) sortAll();
    if (position_ == keys_.size()) return std::nullopt;
    constexpr std::size_t kAhead = 64;
    if (position_ + kAhead < keys_.size()) {
      const std::uint64_t place = keys_[position_ + kAhead].place;
      rows_.prefetch(place);
      __builtin_prefetch(&pageNumbers_[place / kNumberPage]);
    }
    const HeldKeys::Held held = keys_[position_++];
    return Rows::read(rows_.at(held.place), held.key, pageNumbers_[held.place / kNumberPage]);
  }

 private:
  static constexpr std::size_t kNumberPage = 2048;

  void sortAll() {
    while (std::optional<View> view = upstream_->next()) hold(*view);
    upstream_.reset();
    keys_.sort(sort_, threads_);
  }

  // The room takes the most the element can need, for its place decides the base of its
  // number, and ends where the element does.
  void hold(const View& view) {
    const support::TextArena::Room room = rows_.room(Rows::maxSize(view));
    const std::size_t page = room.place / kNumberPage;
    if (page >= pageNumbers_.size()) pageNumbers_.resize(page + 1, Rows::number(view));
    rows_.endLastRoomAt(Rows::write(view, pageNumbers_[page], room.bytes));
    keys_.push(Rows::key(view), room.place);
  }

  support::StreamPtr<View> upstream_;
  ScoreSort sort_;
  unsigned threads_;
  support::TextArena rows_;
  std::vector<RecordNumber> pageNumbers_;  // the base of the numbers of each page of places
  HeldKeys keys_;
  std::size_t position_ = 0;
};

}  // namespace

support::StreamPtr<LineRecordView> orderLineRecords(ResultOrdering ordering, MetricOrdering direction,
                                                    support::StreamPtr<LineRecordView> records, unsigned threads) {
  const std::optional<ScoreSort> sort = scoreSortFor(ordering, direction);
  if (!sort) return records;
  return std::make_unique<SortingStage<RecordRows>>(std::move(records), *sort, threads);
}

support::StreamPtr<RecordPairView> orderByScoreChange(ResultOrdering ordering, MetricOrdering direction,
                                                      support::StreamPtr<RecordPairView> pairs, unsigned threads) {
  const std::optional<ScoreSort> sort = scoreSortFor(ordering, direction);
  if (!sort) return pairs;
  return std::make_unique<SortingStage<PairRows>>(std::move(pairs), *sort, threads);
}

}  // namespace vantu
