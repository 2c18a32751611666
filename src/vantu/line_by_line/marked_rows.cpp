#include "vantu/line_by_line/marked_rows.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "support/output_buffer.hpp"
#include "support/text_arena.hpp"
#include "support/worker_pool.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

// Records read together, at most this many at a time, their rows made in tasks of this
// many.
constexpr std::size_t kBatchSize = 4096;
constexpr std::size_t kTaskSize = 64;

class MarkedRowWriter {
 public:
  MarkedRowWriter(const SpanCutting& cutting, ChunkRenderer renderer, unsigned threads)
      : cutting_(cutting), renderer_(renderer), threads_(threads) {}

  void writeAll(support::Stream<LineRecordView>& records, std::ostream& out) {
    support::OutputBuffer buffer(out);
    bool ended = false;
    while (!ended) {
      std::exception_ptr failure;
      ended = readBatch(records, failure);
      makeRows();
      for (const std::string& rows : taskRows_) {
        buffer.text() += rows;
        buffer.rowDone();
      }
      if (failure) {
        buffer.flush();
        std::rethrow_exception(failure);
      }
    }
    buffer.flush();
  }

 private:
  // True when the stream has ended, or failed (the failure kept for after the rows).
  bool readBatch(support::Stream<LineRecordView>& records, std::exception_ptr& failure) {
    arena_.reset();
    batch_.clear();
    try {
      while (batch_.size() < kBatchSize) {
        const std::optional<LineRecordView> record = records.next();
        if (!record) return true;
        batch_.push_back(keepRecord(arena_, *record));
      }
    } catch (...) {
      failure = std::current_exception();
      return true;
    }
    return false;
  }

  void makeRows() {
    const std::size_t tasks = (batch_.size() + kTaskSize - 1) / kTaskSize;
    taskRows_.resize(tasks);
    const auto task = [&](std::size_t t) {
      std::string& rows = taskRows_[t];
      rows.clear();
      std::vector<PeggedFactor> scratch;
      SpanLineRecord spans;
      const std::size_t end = std::min(batch_.size(), (t + 1) * kTaskSize);
      for (std::size_t i = t * kTaskSize; i < end; ++i) {
        cutting_.cut(batch_[i], scratch, spans);
        appendMarkedRow(rows, renderer_, spans);
        rows += newlineByte;
      }
    };
    if (threads_ > 1 && tasks > 1) {
      if (!pool_) pool_ = std::make_unique<support::WorkerPool>(threads_);
      pool_->run(tasks, task);
    } else {
      for (std::size_t t = 0; t < tasks; ++t) task(t);
    }
  }

  const SpanCutting& cutting_;
  ChunkRenderer renderer_;
  unsigned threads_;
  std::unique_ptr<support::WorkerPool> pool_;
  support::TextArena arena_;
  std::vector<LineRecordView> batch_;
  std::vector<std::string> taskRows_;
};

}  // namespace

void appendMarkedRow(std::string& row, ChunkRenderer renderer, const SpanLineRecord& record) {
  appendScoreText(row, record.score);
  for (const std::vector<LineSpan>* spans : {&record.inputSpans, &record.expectedSpans, &record.outputSpans}) {
    row += rowTabText;
    appendRenderedSpans(row, renderer, *spans);
  }
}

void writeMarkedRows(support::Stream<LineRecordView>& records, const SpanCutting& cutting, ChunkRenderer renderer,
                     std::ostream& out, unsigned threads) {
  if (cutting.hasTokenizer()) threads = 1;
  if (threads == 0) threads = support::defaultThreadCount();
  MarkedRowWriter(cutting, renderer, threads).writeAll(records, out);
}

}  // namespace vantu
