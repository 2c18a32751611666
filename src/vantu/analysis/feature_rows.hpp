#pragma once

// The rows of the worst-features reports: one per ranked feature, the feature's text,
// the count, the mean score ("%0.8f") and the p-value ("%0.20f"), separated by TABs.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "support/stream.hpp"
#include "support/worker_pool.hpp"
#include "vantu/features/factors.hpp"

namespace vantu {

// The row of a feature, without its line end.
void appendFeatureRow(std::string& row, const FeatureWithPValue& feature);

// Writes the row of every feature of the stream, each followed by a line feed, and
// nothing else: an empty ranking writes nothing.
void printFeatureRows(support::Stream<FeatureWithPValue>& features, std::ostream& out);

// Writes rows a batch at a time: takeBatch() takes the next rows and gives their number
// (0 once none is left), appendRow(row, i) appends the text of the i-th row of the batch
// taken last. The first batch is made on this thread (a short ranking needs no threads),
// later ones on the threads of laterPool() (this thread when it gives none); the rows
// are written in order, each followed by a line feed.
void writeRowBatches(const std::function<std::size_t()>& takeBatch,
                     const std::function<void(std::string& row, std::size_t i)>& appendRow,
                     const std::function<support::WorkerPool*()>& laterPool, std::ostream& out);

}  // namespace vantu
