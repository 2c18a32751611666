/*
 * Formats ranked features as tab-separated lines, a batch at a time: takeBatch pulls from the
 * stream on the calling thread, the tasks format each feature into a string of its own, and a
 * sequential loop then writes the strings in stream order. The batch and its strings are reused
 * from one round to the next.
 */
#include "vantu/analysis/feature_rows.hpp"

#include <cstddef>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "support/output_buffer.hpp"
#include "vantu/features/text_forms.hpp"
#include "vantu/scoring/row_texts.hpp"

namespace vantu {

namespace {

// Returns how many leading elements are valid: the vector never shrinks, so after a short batch
// its tail holds leftovers. Zero ends the printing loop.
std::size_t takeBatch(support::Stream<FeatureWithPValue>& features, std::vector<FeatureWithPValue>& batch) {
  std::size_t count = 0;
  while (count < support::kItemBatch) {
    std::optional<FeatureWithPValue> feature = features.next();
    if (!feature) break;
    if (count == batch.size()) batch.emplace_back();
    batch[count++] = std::move(*feature);
  }
  return count;
}

}  // namespace

// FeatureRanking::appendRow writes these fields by hand for word-like rows, so a change of order
// or format must be made in both.
void appendFeatureRow(std::string& row, const FeatureWithPValue& feature) {
  appendFeatureText(row, feature.feature);
  appendPrependedTabs(row, {feature.count.get_str(), meanScoreText(feature.meanScore), pValueText(feature.pValue)});
}

// The rows of a batch are made on every thread (the first batch on this thread: a short
// ranking needs no threads) and written in order.
void printFeatureRows(support::Stream<FeatureWithPValue>& features, std::ostream& out, unsigned threads) {
  support::OutputBuffer buffer(out);
  std::vector<FeatureWithPValue> batch;
  std::vector<std::string> rows(support::kItemBatch);
  support::OrderedTasks onThisThread(1);
  support::OrderedTasks onEveryThread(threads);
  bool firstBatch = true;
  while (const std::size_t count = takeBatch(features, batch)) {
    support::OrderedTasks& tasks = firstBatch ? onThisThread : onEveryThread;
    firstBatch = false;
    tasks.forEachItem(count, support::kItemsPerTask, [&](std::size_t i, std::size_t) {
      // The string still holds the previous batch's row, and appendFeatureRow only appends.
      rows[i].clear();
      appendFeatureRow(rows[i], batch[i]);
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
