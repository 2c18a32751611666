#pragma once

// The line pass: one pass over the expected and output lines of an evaluation without a
// filter, each position's two items read, checked and turned into a per-item value, the
// values handed to a sink in line order. It gives what the record zip and the step checks
// give (evaluation_context), without an allocation per line:
//
// - a line whose item is the line itself (LineSource::itemIsLine) is read in place, as a
//   view into the reader's chunk; any other goes through its selector and preprocessing;
//   the calling thread takes the lines of each source a block at a time;
// - a step that values the two lines of a position as they stand (ValuesLines) does so
//   when both lines are the items, with no item built;
// - when the items are costly (the first batch of positions shows it) or the data is
//   long, the lines of each source are read in batches on a thread of their own
//   (support/line_batches), and the batches are valued on the threads of a task
//   pipeline (support/ordered_tasks), several batches at once, each batch whole on one
//   thread, while the next ones are read; the values are still handed to the sink one
//   after another in line order, so sums are taken in file order and every result is
//   bit-identical to a run on one thread. A failure is raised when its position's turn
//   comes, exactly as one thread would raise it. Small inputs stay on the calling thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/line_batches.hpp"
#include "support/ordered_tasks.hpp"
#include "support/regex.hpp"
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

// A step that also values a position straight from its two line texts (as the step of
// the items read from them would), used when both sources' items are their lines.
template <typename Step>
concept ValuesLines = requires(const Step& step, std::string_view text) { step.valueOfLines(text, text); };

namespace detail {

// The most lines taken from a stream at once by the calling thread.
inline constexpr std::size_t kLineBlock = 1024;
// The first batch of positions, valued on the calling thread to see what the items cost.
inline constexpr std::size_t kFirstBatch = 4096;
// Items are costly when the first batch takes at least this long on one thread: the
// rest then goes to every thread of the run in batches of kFirstBatch positions.
inline constexpr std::chrono::microseconds kCostlyFirstBatch{2000};
// Cheap items (a number per line) stay on the calling thread for this many positions;
// beyond, in larger batches, they go to every thread too.
inline constexpr std::size_t kCheapPositionsOnOneThread = 65536;
inline constexpr std::size_t kCheapBatch = 16384;
// A batch ends early once its expected lines take this many bytes.
inline constexpr std::size_t kBatchBytes = 1 << 20;
// The batches on their way at once: a few more than the threads that value them for
// costly items; for cheap ones kFirstBatchesOnTheirWay at first and one more each time the
// next one to consume is not valued yet, up to as many; and only as long as their lines
// take no more than kBytesOnTheirWay. Where the reading is slower than the valuing, few
// batches are on their way, and the memory of few is touched for the first time.
inline constexpr std::size_t kFirstBatchesOnTheirWay = 4;
inline constexpr std::size_t kExtraBatchesOnTheirWay = 4;
inline constexpr std::size_t kBytesOnTheirWay = 16 << 20;

// The item of line `number` of `source`; a regular expression of its preprocessing that
// exceeds its limit names the line.
template <typename T>
ReadResult<T> readLineItem(const LineSource& source, const ItemReading<T>& reading, RecordNumber number,
                           std::string_view line) {
  if (source.itemIsLine) return reading.fromText(line);
  try {
    return reading.fromTarget(lineItemTarget(source, std::string(line)));
  } catch (const support::RegexLimitExceeded& limit) {
    throw RegexLimitOnLine(limit, number);
  }
}

// The lines of the position where a stream ended (absent: that stream ended there).
struct EndPosition {
  std::optional<std::string_view> expected;
  std::optional<std::string_view> output;
};

// The line at `index` of the batch, or past its lines the one that `pullNext()` (the
// next line of the stream, nothing at its end) gives; a failure after the batch's lines
// is raised.
template <typename PullNext>
std::optional<std::string_view> lineOfBatch(const support::LineBatch& batch, std::size_t index, PullNext pullNext) {
  if (index < batch.size()) return batch.line(index);
  if (batch.failure) std::rethrow_exception(batch.failure);
  if (batch.ended) return std::nullopt;
  return pullNext();
}

template <typename E, typename O, typename Step, typename Sink>
class LinePass {
  using Value = std::invoke_result_t<const Step&, const E&, const O&>;

  // The positions of one batch of both sources on their way: read, valued, consumed.
  struct Job {
    std::unique_ptr<support::LineBatch> expected;
    std::unique_ptr<support::LineBatch> output;
    RecordNumber first = 0;
    std::vector<Value> values;     // of the positions before the first failure
    support::FirstFailure failure;  // of the position after them
    std::atomic<bool> valued = false;
    std::size_t count() const { return std::min(expected->size(), output->size()); }
    bool isLast() const { return expected->isLast() || output->isLast(); }
  };

 public:
  LinePass(const ItemReadings<E, O>& readings, const Step& step, Sink& sink, const LineSource& expectedSource,
           const LineSource& outSource)
      : readings_(readings), step_(step), sink_(sink), expectedSource_(expectedSource), outSource_(outSource),
        number_(outSource.firstLineNo), linesAreItems_(expectedSource.itemIsLine && outSource.itemIsLine) {}

  void run(unsigned threads) {
    expectedLines_ = expectedSource_.lineStream();
    outLines_ = outSource_.lineStream();
    if (threads <= 1) {
      runOnThisThread(std::nullopt);
      return;
    }
    // The first batch, read and valued here, shows what the items cost.
    Job first{std::make_unique<support::LineBatch>(), std::make_unique<support::LineBatch>(), number_, {}, {}, false};
    first.expected->read(*expectedLines_, kFirstBatch, kBatchBytes);
    first.output->read(*outLines_, first.expected->size() + (first.expected->isLast() ? 1 : 0));
    const auto start = std::chrono::steady_clock::now();
    valueJob(first);
    const bool costly = std::chrono::steady_clock::now() - start >= kCostlyFirstBatch;
    consumeJob(first);
    if (first.isLast()) {
      const auto pullExpected = [this] { return expectedLines_->next(); };
      const auto pullOutput = [this] { return outLines_->next(); };
      finishAfter(*first.expected, *first.output, first.count(), pullExpected, pullOutput);
      release();
      return;
    }
    if (!costly && !runOnThisThread(kCheapPositionsOnOneThread - kFirstBatch)) return;
    runInBatches(costly, threads);
  }

 private:
  // The value of one position with both lines: the expected item read first, then the
  // output item; a Wrong output is reported before a Wrong expected item.
  Value valueAt(RecordNumber number, std::string_view expectedLine, std::string_view outLine) const {
    if constexpr (ValuesLines<Step>) {
      if (linesAreItems_) return step_.valueOfLines(expectedLine, outLine);
    }
    ReadResult<E> expected = readLineItem(expectedSource_, readings_.expected, number, expectedLine);
    ReadResult<O> output = readLineItem(outSource_, readings_.output, number, outLine);
    if (const auto* wrong = std::get_if<ReadFailure>(&output)) throwUnexpectedData(number, wrong->message);
    if (const auto* wrong = std::get_if<ReadFailure>(&expected)) throwUnexpectedData(number, wrong->message);
    return step_(std::get<E>(expected), std::get<O>(output));
  }

  // The position where a stream ended: the item of a line still there is read and a
  // Wrong one reported (the output's first), then the line counts are compared.
  void finishAt(RecordNumber number, const EndPosition& end) const {
    std::optional<ReadResult<E>> expected;
    std::optional<ReadResult<O>> output;
    if (end.expected) expected = readLineItem(expectedSource_, readings_.expected, number, *end.expected);
    if (end.output) output = readLineItem(outSource_, readings_.output, number, *end.output);
    if (const auto* wrong = output ? std::get_if<ReadFailure>(&*output) : nullptr) {
      throwUnexpectedData(number, wrong->message);
    }
    if (const auto* wrong = expected ? std::get_if<ReadFailure>(&*expected) : nullptr) {
      throwUnexpectedData(number, wrong->message);
    }
    allStreamsEnded(std::nullopt, !end.expected, !end.output);
  }

  // After the `count` positions of two batches of which one is the last: the position
  // after them, its expected line pulled before its output line.
  template <typename PullExpected, typename PullOutput>
  void finishAfter(const support::LineBatch& expected, const support::LineBatch& output, std::size_t count,
                   PullExpected pullExpected, PullOutput pullOutput) const {
    const std::optional<std::string_view> expectedLine = lineOfBatch(expected, count, pullExpected);
    const std::optional<std::string_view> outLine = lineOfBatch(output, count, pullOutput);
    finishAt(number_, EndPosition{expectedLine, outLine});
  }

  void release() {
    expectedLines_.reset();
    outLines_.reset();
  }

  // Reads and values the positions one after another, all of them or `limit` at most;
  // false when the data ended.
  bool runOnThisThread(std::optional<std::size_t> limit) {
    // The lines come a block at a time, and never more of them than the limit leaves,
    // so that the rest stays in the streams.
    support::LineBlocks expectedLines(*expectedLines_, kLineBlock);
    support::LineBlocks outLines(*outLines_, kLineBlock);
    for (std::size_t count = 0; !limit || count < *limit; ++count) {
      const std::size_t wanted = limit ? *limit - count : SIZE_MAX;
      const std::optional<std::string_view> expected = expectedLines.next(wanted);
      const std::optional<std::string_view> output = outLines.next(wanted);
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

  // Values the positions that both batches of the job hold, up to the first failure:
  // what comes after a failure is never used.
  void valueJob(Job& job) const {
    const std::size_t count = job.count();
    job.values.clear();
    job.failure = {};
    for (std::size_t i = 0; i < count; ++i) {
      try {
        job.values.push_back(valueAt(job.first + i, job.expected->line(i), job.output->line(i)));
      } catch (...) {
        job.failure.keep(i, std::current_exception());
        return;
      }
    }
  }

  // Hands the job's values to the sink in order, raising its failure in its turn.
  void consumeJob(Job& job) {
    for (Value& value : job.values) {
      sink_.consume(std::move(value));
      ++number_;
    }
    job.failure.raise();
  }

  // The rest of the data: the lines of each source read in batches on a thread of its
  // own (the output's batches follow the expected data's reader, so that the k-th batches
  // of the two hold the same positions), the batches valued on the threads of the
  // valuing pipeline, several at once, and consumed here in order, each once valued (a
  // batch not yet valued when its turn comes lets one more be on its way). Costly items
  // come in smaller batches.
  void runInBatches(bool costly, unsigned threads) {
    const std::size_t batchSize = costly ? kFirstBatch : kCheapBatch;
    support::LineBatchReader outputReader(std::move(outLines_));
    support::LineBatchReader expectedReader(std::move(expectedLines_), batchSize, kBatchBytes, &outputReader);
    std::deque<std::unique_ptr<Job>> onTheirWay;
    std::vector<std::unique_ptr<Job>> spare;
    // After the jobs: the valuing that has begun is waited for before they go.
    support::TaskPipeline valuing(threads);
    const std::size_t mostBatchesOnTheirWay = std::size_t{threads} + kExtraBatchesOnTheirWay;
    std::size_t batchesOnTheirWay =
        costly ? mostBatchesOnTheirWay : std::min(kFirstBatchesOnTheirWay, mostBatchesOnTheirWay);
    std::size_t bytesOnTheirWay = 0;
    RecordNumber nextFirst = number_;
    bool lastTaken = false;
    while (true) {
      // New jobs: first their expected batches (the expected data's reader has told the
      // output's reader the count of each as soon as it read it, so that the output is
      // read on without waiting for this thread); then their output batches, each job
      // started on the valuing pipeline as soon as it has both. A job whose output ended
      // is the last.
      const std::size_t known = onTheirWay.size();
      while (!lastTaken && onTheirWay.size() < batchesOnTheirWay &&
             (onTheirWay.empty() || bytesOnTheirWay < kBytesOnTheirWay)) {
        std::unique_ptr<Job> job = spare.empty() ? std::make_unique<Job>() : std::move(spare.back());
        if (!spare.empty()) spare.pop_back();
        job->expected = expectedReader.take();
        lastTaken = job->expected->isLast();
        bytesOnTheirWay += 2 * job->expected->memorySize();
        onTheirWay.push_back(std::move(job));
      }
      for (std::size_t i = known; i < onTheirWay.size(); ++i) {
        Job& job = *onTheirWay[i];
        job.output = outputReader.take();
        job.first = nextFirst;
        job.valued = false;
        nextFirst += job.count();
        job.values.reserve(job.count());
        valuing.start([this, &job] {
          valueJob(job);
          job.valued = true;
        });
        if (job.isLast()) {
          lastTaken = true;
          onTheirWay.resize(i + 1);  // the expected batches after the output's end are never used
          break;
        }
      }
      Job& job = *onTheirWay.front();
      if (!job.valued) batchesOnTheirWay = std::min(batchesOnTheirWay + 1, mostBatchesOnTheirWay);
      valuing.awaitOldest();
      consumeJob(job);
      if (job.isLast()) {
        std::unique_ptr<support::LineBatch> nextExpected;
        std::unique_ptr<support::LineBatch> nextOutput;
        finishAfter(*job.expected, *job.output, job.count(),
                    [&] { return firstLineOf(expectedReader, nextExpected); },
                    [&] { return firstLineOf(outputReader, nextOutput); });
        return;
      }
      bytesOnTheirWay -= 2 * job.expected->memorySize();
      expectedReader.giveBack(std::move(job.expected));
      outputReader.giveBack(std::move(job.output));
      spare.push_back(std::move(onTheirWay.front()));
      onTheirWay.pop_front();
    }
  }

  // The first line of the reader's next batch (kept in `batch`), nothing when the stream
  // ended there.
  static std::optional<std::string_view> firstLineOf(support::LineBatchReader& reader,
                                                     std::unique_ptr<support::LineBatch>& batch) {
    batch = reader.take();
    if (!batch) return std::nullopt;
    return lineOfBatch(*batch, 0, [] { return std::optional<std::string_view>(); });
  }

  const ItemReadings<E, O>& readings_;
  const Step& step_;
  Sink& sink_;
  const LineSource& expectedSource_;
  const LineSource& outSource_;
  RecordNumber number_;
  const bool linesAreItems_;
  support::LineStreamPtr expectedLines_;
  support::LineStreamPtr outLines_;
};

}  // namespace detail

// Runs the pass over the expected and output sources: step(expected item, output item)
// of every position, in line order, into sink.consume. The positions are numbered from
// the output source's first line number for the messages: "Line N: Unexpected data ..."
// for a Wrong item (the output's first), then the line-count errors where one stream
// ends before the other. Every file of the pass is released when it ends. The step must
// be safe to call on several threads at once (a const function of its arguments). On
// `threads` threads, as the first batch of positions decides (one: this thread alone).
template <typename E, typename O, typename Step, typename Sink>
void runLinePass(const ItemReadings<E, O>& readings, const Step& step, Sink& sink, const LineSource& expectedSource,
                 const LineSource& outSource, unsigned threads) {
  detail::LinePass<E, O, Step, Sink>(readings, step, sink, expectedSource, outSource).run(threads);
}

}  // namespace vantu
