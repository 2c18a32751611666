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
constexpr std::size_t kBatchSize = 4096;
constexpr std::size_t kTaskSize = 64;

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

// The rows of a batch are made on every thread (one batch alone on this thread: a short
// ranking needs no threads) and written in order.
void printFeatureRows(support::Stream<FeatureWithPValue>& features, std::ostream& out) {
  support::OutputBuffer buffer(out);
  std::vector<FeatureWithPValue> batch;
  std::vector<std::string> rows(kBatchSize);
  std::unique_ptr<support::WorkerPool> pool;
  bool firstBatch = true;
  while (const std::size_t count = takeBatch(features, batch)) {
    const std::size_t tasks = (count + kTaskSize - 1) / kTaskSize;
    const auto render = [&](std::size_t t) {
      for (std::size_t i = t * kTaskSize; i < std::min(count, (t + 1) * kTaskSize); ++i) {
        rows[i].clear();
        appendFeatureRow(rows[i], batch[i]);
      }
    };
    if (!firstBatch && !pool && support::defaultThreadCount() > 1) {
      pool = std::make_unique<support::WorkerPool>(support::defaultThreadCount());
    }
    firstBatch = false;
    runTasks(tasks, pool.get(), render);
    for (std::size_t i = 0; i < count; ++i) {
      buffer.text() += rows[i];
      buffer.text() += newlineByte;
      buffer.rowDone();
    }
  }
  buffer.flush();
}

}  // namespace vantu
