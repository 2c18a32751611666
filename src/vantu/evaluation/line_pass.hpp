#pragma once

// The line pass: one pass over the expected and output lines of an evaluation without a
// filter, each position's two items read, checked and turned into a per-item value, the
// values handed to a sink in line order. It gives what the record zip and the step checks
// give (evaluation_context), without an allocation per line:
//
// - a line whose item is the line itself (LineSource::itemIsLine) is read in place, as a
//   view into the reader's chunk; any other goes through its selector and preprocessing;
// - when the items are costly (the first batch of positions shows it), positions are
//   read in batches, their texts kept in an arena, and the items of a batch read and
//   valued on every thread (support::WorkerPool); the values are still handed to the
//   sink one after another in line order, so sums are taken in file order and every
//   result is bit-identical to a run on one thread. A failure is raised when its
//   position's turn comes, exactly as one thread would raise it.

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/text_arena.hpp"
#include "support/worker_pool.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"

namespace vantu {

// How the lines of one source are read as items of type T: a line that is its own item
// by `fromText`, any other line by `fromTarget` on its selected and preprocessed target.
// Both read the same item from the same text.
template <typename T>
struct ItemReading {
  ReadResult<T> (*fromText)(std::string_view text);
  ItemParser<T> fromTarget;
};

template <typename E, typename O>
struct ItemReadings {
  ItemReading<E> expected;
  ItemReading<O> output;
};

// How the pass uses threads: on the calling thread alone, or decided by the first batch
// of positions (costly items go to every thread of the machine).
enum class LinePassThreads { One, Machine };

namespace detail {

// Positions read ahead and valued together, at most this many at a time.
inline constexpr std::size_t kLinePassBatch = 4096;
// Valuing items on several threads pays when a whole batch takes at least this long on
// one thread; cheaper items (a number per line) stay on the calling thread, where
// reading the lines is most of the work.
inline constexpr std::chrono::microseconds kLinePassParallelWorthIt{2000};

// The item of a line of `source`.
template <typename T>
ReadResult<T> readLineItem(const LineSource& source, const ItemReading<T>& reading, std::string_view line) {
  if (source.itemIsLine) return reading.fromText(line);
  return reading.fromTarget(lineItemTarget(source, std::string(line)));
}

template <typename E, typename O, typename Step, typename Sink>
class LinePass {
  using Value = std::invoke_result_t<const Step&, const E&, const O&>;

  // One position of a batch: its texts in the arena, then its value or its failure.
  struct Slot {
    std::string_view expected;
    std::string_view output;
    std::optional<Value> value;
    std::exception_ptr failure;
  };

  // The lines of the position where a stream ended (absent: that stream ended there).
  struct EndPosition {
    std::optional<std::string_view> expected;
    std::optional<std::string_view> output;
  };

 public:
  LinePass(const ItemReadings<E, O>& readings, const Step& step, Sink& sink, const LineSource& expectedSource,
           const LineSource& outSource)
      : readings_(readings), step_(step), sink_(sink), expectedSource_(expectedSource), outSource_(outSource),
        number_(outSource.firstLineNo) {}

  void run(LinePassThreads threads) {
    expectedLines_ = expectedSource_.lineStream();
    outLines_ = outSource_.lineStream();
    if (threads == LinePassThreads::One || support::defaultThreadCount() == 1) {
      runOnThisThread(std::nullopt);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!runOnThisThread(kLinePassBatch)) return;
    if (std::chrono::steady_clock::now() - start < kLinePassParallelWorthIt) {
      runOnThisThread(std::nullopt);
      return;
    }
    runInBatches();
  }

 private:
  // The value of one position with both lines: the expected item read first, then the
  // output item; a Wrong output is reported before a Wrong expected item.
  Value valueAt(RecordNumber number, std::string_view expectedLine, std::string_view outLine) const {
    ReadResult<E> expected = readLineItem(expectedSource_, readings_.expected, expectedLine);
    ReadResult<O> output = readLineItem(outSource_, readings_.output, outLine);
    if (const auto* wrong = std::get_if<ReadFailure>(&output)) throwUnexpectedData(number, wrong->message);
    if (const auto* wrong = std::get_if<ReadFailure>(&expected)) throwUnexpectedData(number, wrong->message);
    return step_(std::get<E>(expected), std::get<O>(output));
  }

  // The position where a stream ended: the item of a line still there is read and a
  // Wrong one reported (the output's first), then the line counts are compared.
  void finishAt(RecordNumber number, const EndPosition& end) const {
    std::optional<ReadResult<E>> expected;
    std::optional<ReadResult<O>> output;
    if (end.expected) expected = readLineItem(expectedSource_, readings_.expected, *end.expected);
    if (end.output) output = readLineItem(outSource_, readings_.output, *end.output);
    if (const auto* wrong = output ? std::get_if<ReadFailure>(&*output) : nullptr) {
      throwUnexpectedData(number, wrong->message);
    }
    if (const auto* wrong = expected ? std::get_if<ReadFailure>(&*expected) : nullptr) {
      throwUnexpectedData(number, wrong->message);
    }
    allStreamsEnded(std::nullopt, !end.expected, !end.output);
  }

  void release() {
    expectedLines_.reset();
    outLines_.reset();
  }

  // Reads and values up to `limit` positions (all without one) one after another;
  // false when the data ended.
  bool runOnThisThread(std::optional<std::size_t> limit) {
    for (std::size_t count = 0; !limit || count < *limit; ++count) {
      const std::optional<std::string_view> expected = expectedLines_->next();
      const std::optional<std::string_view> output = outLines_->next();
      if (!expected || !output) {
        finishAt(number_, EndPosition{expected, output});
        release();
        return false;
      }
      sink_.consume(valueAt(number_, *expected, *output));
      ++number_;
    }
    return true;
  }

  // Reads a batch (stopping at the end of the data or at a reading failure, raised after
  // the batch's values), values it on every thread and hands the values out in order.
  void runInBatches() {
    support::WorkerPool pool(support::defaultThreadCount());
    std::vector<Slot> slots(kLinePassBatch);
    support::TextArena arena;
    while (true) {
      arena.reset();
      std::size_t count = 0;
      std::optional<EndPosition> end;
      std::exception_ptr readingFailure;
      try {
        while (count < kLinePassBatch) {
          const std::optional<std::string_view> expected = expectedLines_->next();
          const std::optional<std::string_view> output = outLines_->next();
          if (!expected || !output) {
            end = EndPosition{keptLine(arena, expected), keptLine(arena, output)};
            break;
          }
          slots[count].expected = arena.keep(*expected);
          slots[count].output = arena.keep(*output);
          ++count;
        }
      } catch (...) {
        readingFailure = std::current_exception();
      }
      if (end || readingFailure) release();
      const RecordNumber first = number_;
      pool.run(count, [&](std::size_t i) {
        Slot& slot = slots[i];
        slot.value.reset();
        slot.failure = nullptr;
        try {
          slot.value.emplace(valueAt(first + i, slot.expected, slot.output));
        } catch (...) {
          slot.failure = std::current_exception();
        }
      });
      for (std::size_t i = 0; i < count; ++i) {
        if (slots[i].failure) std::rethrow_exception(slots[i].failure);
        sink_.consume(std::move(*slots[i].value));
        ++number_;
      }
      if (readingFailure) std::rethrow_exception(readingFailure);
      if (end) {
        finishAt(number_, *end);
        return;
      }
    }
  }

  static std::optional<std::string_view> keptLine(support::TextArena& arena, std::optional<std::string_view> line) {
    if (!line) return std::nullopt;
    return arena.keep(*line);
  }

  const ItemReadings<E, O>& readings_;
  const Step& step_;
  Sink& sink_;
  const LineSource& expectedSource_;
  const LineSource& outSource_;
  RecordNumber number_;
  support::LineStreamPtr expectedLines_;
  support::LineStreamPtr outLines_;
};

}  // namespace detail

// Runs the pass over the expected and output sources: step(expected item, output item)
// of every position, in line order, into sink.consume. The positions are numbered from
// the output source's first line number for the messages: "Line N: Unexpected data ..."
// for a Wrong item (the output's first), then the line-count errors where one stream
// ends before the other. Every file of the pass is released when it ends. The step must
// be safe to call on several threads at once (a const function of its arguments).
template <typename E, typename O, typename Step, typename Sink>
void runLinePass(const ItemReadings<E, O>& readings, const Step& step, Sink& sink, const LineSource& expectedSource,
                 const LineSource& outSource, LinePassThreads threads = LinePassThreads::Machine) {
  detail::LinePass<E, O, Step, Sink>(readings, step, sink, expectedSource, outSource).run(threads);
}

}  // namespace vantu
