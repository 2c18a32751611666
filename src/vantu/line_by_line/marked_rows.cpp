/*
 * Writes the marked rows batch by batch: the calling thread reads the records, tasks that may run
 * on several threads cut and render them, and the finished texts, one per task, are written in
 * order. A failure while reading is held back until the rows of the records before it are out.
 */
#include "vantu/line_by_line/marked_rows.hpp"

#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "support/output_buffer.hpp"
#include "support/text_arena.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

class MarkedRowWriter {
 public:
  MarkedRowWriter(const SpanCutting& cutting, ChunkRenderer renderer, unsigned threads)
      : cutting_(cutting), renderer_(renderer), tasks_(threads) {}

  void writeAll(support::Stream<LineRecordView>& records, std::ostream& out) {
    support::OutputBuffer buffer(out);
    bool ended = false;
    while (!ended) {
      std::exception_ptr failure;
      ended = readBatch(records, failure);
      makeRows();
      for (const std::string& rows : taskRows_) {
        // A text holds the rows of a whole task, so rowDone is called once per task and not once
        // per row.
        buffer.text() += rows;
        buffer.rowDone();
      }
      // The rethrow skips the flush after the loop, so the buffered rows have to be flushed here.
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
    // The views of the previous batch point into the arena, so this may happen only once their
    // rows are made; batch_ is emptied with it so that no stale view remains.
    arena_.reset();
    batch_.clear();
    try {
      while (batch_.size() < support::kItemBatch) {
        const std::optional<LineRecordView> record = records.next();
        // The records already in the batch are still rendered and written, because writeAll tests
        // this result only after that.
        if (!record) return true;
        batch_.push_back(keepRecord(arena_, *record));
      }
    } catch (...) {
      failure = std::current_exception();
      return true;
    }
    return false;
  }

  // The rows of the batch, one text per task; a failure of a task is raised once every
  // task has run, the lowest item's.
  void makeRows() {
    const std::size_t tasks = support::OrderedTasks::taskCount(batch_.size(), support::kItemsPerTask);
    taskRows_.resize(tasks);
    scratch_.resize(tasks);
    // Resizing keeps the old texts, so without this the rows of the previous batch would be
    // written again.
    for (std::string& rows : taskRows_) rows.clear();
    tasks_.forEachItem(batch_.size(), support::kItemsPerTask, [&](std::size_t i, std::size_t t) {
      // Each task touches only the entries numbered t. Both lists get their size before the tasks
      // start, since growing them meanwhile would move entries in use.
      TaskScratch& scratch = scratch_[t];
      cutting_.cut(batch_[i], scratch.factors, scratch.spans);
      std::string& rows = taskRows_[t];
      appendMarkedRow(rows, renderer_, scratch.spans);
      rows += newlineByte;
    });
  }

  // What one task cuts with, kept from batch to batch.
  struct TaskScratch {
    std::vector<PeggedFactor> factors;
    SpanLineRecord spans;
  };

  const SpanCutting& cutting_;
  ChunkRenderer renderer_;
  support::OrderedTasks tasks_;
  support::TextArena arena_;
  std::vector<LineRecordView> batch_;
  std::vector<std::string> taskRows_;
  std::vector<TaskScratch> scratch_;
};

}  // namespace

void appendMarkedRow(std::string& row, ChunkRenderer renderer, const SpanLineRecord& record) {
  appendScoreText(row, record.score);
  // The separator goes before each text, so a text without spans still leaves its column in place.
  for (const std::vector<LineSpan>* spans : {&record.inputSpans, &record.expectedSpans, &record.outputSpans}) {
    row += rowTabText;
    appendRenderedSpans(row, renderer, *spans);
  }
}

void writeMarkedRows(support::Stream<LineRecordView>& records, const SpanCutting& cutting, ChunkRenderer renderer,
                     std::ostream& out, unsigned threads) {
  if (cutting.hasTokenizer()) threads = 1;
  MarkedRowWriter(cutting, renderer, threads).writeAll(records, out);
}

}  // namespace vantu
