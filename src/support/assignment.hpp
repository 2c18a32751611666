#pragma once

// Two matching problems on a bipartite graph of rows (a first list) and columns (a second
// list): the size of a maximum one-to-one matching, and the optimal assignment of a
// rectangular cost matrix by the Hungarian method.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace vantu::support {

// The size of a maximum one-to-one matching between `rowCount` rows and `columnCount`
// columns, where compatibleColumns[i] lists the columns (0-based) that row i (0-based)
// may be paired with. Found by augmenting paths, so the size is that of a maximum flow
// through the unit-capacity network source -> rows -> columns -> sink.
std::size_t maxMatchingSize(std::size_t rowCount, std::size_t columnCount,
                            const std::vector<std::vector<std::size_t>>& compatibleColumns);

struct Assignment {
  // (row, column) pairs, both 1-based, in increasing row order; no row or column twice.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // The sum of the cells of the pairs, added in pair order from 0.0.
  double totalCost = 0.0;
};

// An assignment of min(rows, columns) pairs whose total cost is the smallest, for a
// rows x columns matrix held row after row (cell (i, j), 1-based, at (i-1)*columns + (j-1)).
// Either orientation is accepted; a matrix without cells gives no pairs and cost 0.0.
// Always terminates with a valid assignment, even when cells hold NaN or infinities
// (which of the pairs is then best is not defined).
Assignment solveAssignment(std::span<const double> cells, std::size_t rows, std::size_t columns);

}  // namespace vantu::support
