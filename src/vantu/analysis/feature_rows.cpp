#include "vantu/analysis/feature_rows.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "support/output_buffer.hpp"
#include "support/worker_pool.hpp"
#include "vantu/analysis/parallel_tasks.hpp"
#include "vantu/features/text_forms.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

// Rows taken from the ranking and written together, at most this many at a time, in
// tasks of this many.
constexpr std::size_t kBatchSize = 16384;
constexpr std::size_t kTaskSize = 256;

std::size_t takeBatch(support::Stream<FeatureWithPValue>& features, std::vector<FeatureWithPValue>& batch) {
  std::size_t count = 0;
  while (count < kBatchSize) {
    std::optional<FeatureWithPValue> feature = features.next();
    if (!feature) break;
    if (count == batch.size()) batch.emplace_back();
    batch[count++] = std::move(*feature);
  }
  return count;
}

}  // namespace

void appendFeatureRow(std::string& row, const FeatureWithPValue& feature) {
  appendFeatureText(row, feature.feature);
  appendPrependedTabs(row, {feature.count.get_str(), meanScoreText(feature.meanScore), pValueText(feature.pValue)});
}

void printFeatureRows(support::Stream<FeatureWithPValue>& features, std::ostream& out) {
  std::vector<FeatureWithPValue> batch;
  std::unique_ptr<support::WorkerPool> pool;
  writeRowBatches([&] { return takeBatch(features, batch); },
                  [&](std::string& row, std::size_t i) { appendFeatureRow(row, batch[i]); },
                  [&] {
                    if (!pool && support::defaultThreadCount() > 1) {
                      pool = std::make_unique<support::WorkerPool>(support::defaultThreadCount());
                    }
                    return pool.get();
                  },
                  out);
}

void writeRowBatches(const std::function<std::size_t()>& takeBatch,
                     const std::function<void(std::string& row, std::size_t i)>& appendRow,
                     const std::function<support::WorkerPool*()>& laterPool, std::ostream& out) {
  support::OutputBuffer buffer(out);
  std::vector<std::string> rows;
  bool firstBatch = true;
  while (const std::size_t count = takeBatch()) {
    if (rows.size() < count) rows.resize(count);
    const std::size_t tasks = (count + kTaskSize - 1) / kTaskSize;
    support::WorkerPool* const pool = firstBatch ? nullptr : laterPool();
    firstBatch = false;
    runTasks(tasks, pool, [&](std::size_t t) {
      for (std::size_t i = t * kTaskSize; i < std::min(count, (t + 1) * kTaskSize); ++i) {
        rows[i].clear();
        appendRow(rows[i], i);
      }
    });
    for (std::size_t i = 0; i < count; ++i) {
      buffer.text() += rows[i];
      buffer.text() += newlineByte;
      buffer.rowDone();
    }
  }
  buffer.flush();
}

}  // namespace vantu
