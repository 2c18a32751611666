/*
 * Solves two pairing problems between rows and columns. For the largest matching, rows are added
 * one at a time, and each search may reroute earlier rows through two arrays that mirror each
 * other, columnOfRow and rowOfColumn. For the cheapest assignment, a dense row-major cost matrix
 * goes to the Hungarian method, which needs at least as many columns as rows, so a taller matrix
 * is transposed first and its answer turned back. The helpers return 0-based indices, while the
 * pairs handed out are 1-based and in row order.
 */
#include "support/assignment.hpp"

#include <algorithm>
#include <limits>
#include <queue>

#include "support/fatal.hpp"

namespace vantu::support {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Looks for an augmenting path from the free row `start` by breadth-first search and,
// when one exists, flips it so that the matching grows by one.
bool augmentFrom(std::size_t start, const std::vector<std::vector<std::size_t>>& compatibleColumns,
                 std::vector<std::size_t>& columnOfRow, std::vector<std::size_t>& rowOfColumn) {
  // Serves both as the visited mark and as the way back: a column is entered once, which bounds
  // the search, and remembers the row that reached it.
  std::vector<std::size_t> reachedFrom(rowOfColumn.size(), kNone);
  std::queue<std::size_t> rows;
  rows.push(start);
  std::size_t freeColumn = kNone;
  while (!rows.empty() && freeColumn == kNone) {
    const std::size_t row = rows.front();
    rows.pop();
    for (const std::size_t column : compatibleColumns[row]) {
      if (reachedFrom[column] != kNone) continue;
      reachedFrom[column] = row;
      if (rowOfColumn[column] == kNone) {
        freeColumn = column;
        break;
      }
      // The column is taken, but its owner might move elsewhere, so the search goes on from that
      // row.
      rows.push(rowOfColumn[column]);
    }
  }
  if (freeColumn == kNone) return false;
  // Walks back from the free column, giving each row the column it reached and passing on the one
  // it held. If row 0 holds column 0 and row 1 can use only that, row 0 moves to column 1 and row
  // 1 gets column 0. The start row held nothing, so its kNone ends the loop.
  for (std::size_t column = freeColumn; column != kNone;) {
    const std::size_t row = reachedFrom[column];
    const std::size_t previousColumn = columnOfRow[row];
    columnOfRow[row] = column;
    rowOfColumn[column] = row;
    column = previousColumn;
  }
  return true;
}

// The Hungarian method with row and column potentials, for rows <= columns. Returns for
// every row (0-based) its column (0-based).
std::vector<std::size_t> hungarian(std::span<const double> cells, std::size_t rows,
                                   std::size_t columns) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const auto cost = [&](std::size_t row, std::size_t column) {  // 1-based
    return cells[(row - 1) * columns + (column - 1)];
  };
  // Index 0 of the column arrays is a virtual column that holds the row being added.
  std::vector<double> rowPotential(rows + 1, 0.0);
  std::vector<double> columnPotential(columns + 1, 0.0);
  std::vector<std::size_t> rowOfColumn(columns + 1, 0);  // 0: unassigned
  std::vector<std::size_t> previousColumn(columns + 1, 0);

  // Each round adds one row and keeps the earlier rows assigned, though perhaps to other columns.
  // With costs 1, 2 / 1, 5, row 1 first takes column 1; adding row 2 pushes it to column 2, for a
  // total of 3.
  for (std::size_t row = 1; row <= rows; ++row) {
    rowOfColumn[0] = row;
    std::size_t column = 0;
    // The smallest reduced cost found so far from a tree row to each column; previousColumn holds
    // the tree column whose row gave it.
    std::vector<double> slack(columns + 1, kInfinity);
    std::vector<bool> inTree(columns + 1, false);
    // Fewer than `columns` columns are assigned at this point because rows <= columns, so the tree
    // reaches a free one in the end.
    do {
      inTree[column] = true;
      const std::size_t treeRow = rowOfColumn[column];
      double delta = kInfinity;
      std::size_t nextColumn = kNone;
      for (std::size_t j = 1; j <= columns; ++j) {
        if (inTree[j]) continue;
        const double reduced = cost(treeRow, j) - rowPotential[treeRow] - columnPotential[j];
        if (reduced < slack[j]) {
          slack[j] = reduced;
          previousColumn[j] = column;
        }
        if (slack[j] < delta) {
          delta = slack[j];
          nextColumn = j;
        }
      }
      if (nextColumn == kNone) {
        // Only NaN or infinite reduced costs are left: take the first column outside the
        // tree and leave the potentials alone, so that the search still ends.
        for (std::size_t j = 1; j <= columns && nextColumn == kNone; ++j) {
          if (!inTree[j]) nextColumn = j;
        }
        // No slack comparison may have set this entry in this round, and the flip below follows it
        // back to column 0.
        previousColumn[nextColumn] = column;
        delta = 0.0;
      }
      // Moving both potentials by delta leaves the reduced costs of assigned tree cells unchanged
      // and brings the chosen column's slack to zero. Index 0 takes part so that the row being
      // added is raised too.
      for (std::size_t j = 0; j <= columns; ++j) {
        if (inTree[j]) {
          rowPotential[rowOfColumn[j]] += delta;
          columnPotential[j] -= delta;
        } else {
          slack[j] -= delta;
        }
      }
      column = nextColumn;
    } while (rowOfColumn[column] != 0);
    // Flip the alternating path back to the virtual column.
    do {
      const std::size_t previous = previousColumn[column];
      rowOfColumn[column] = rowOfColumn[previous];
      column = previous;
    } while (column != 0);
  }

  std::vector<std::size_t> columnOfRow(rows, kNone);
  for (std::size_t j = 1; j <= columns; ++j) {
    if (rowOfColumn[j] != 0) columnOfRow[rowOfColumn[j] - 1] = j - 1;
  }
  return columnOfRow;
}

std::vector<double> transposed(std::span<const double> cells, std::size_t rows,
                               std::size_t columns) {
  std::vector<double> result(cells.size());
  for (std::size_t i = 0; i < rows; ++i) {
    // In a 2 by 3 matrix, cell (0, 2) moves from index 2 to index 4.
    for (std::size_t j = 0; j < columns; ++j) result[j * rows + i] = cells[i * columns + j];
  }
  return result;
}

}  // namespace

std::size_t maxMatchingSize(std::size_t rowCount, std::size_t columnCount,
                            const std::vector<std::vector<std::size_t>>& compatibleColumns) {
  if (compatibleColumns.size() != rowCount) {
    fatal("maxMatchingSize: one list of columns per row expected");
  }
  std::vector<std::size_t> columnOfRow(rowCount, kNone);
  std::vector<std::size_t> rowOfColumn(columnCount, kNone);
  for (const auto& columns : compatibleColumns) {
    for (const std::size_t column : columns) {
      // Every column is checked before the first search, since augmentFrom indexes its arrays
      // without checks.
      if (column >= columnCount) fatal("maxMatchingSize: column out of range");
    }
  }
  std::size_t size = 0;
  for (std::size_t row = 0; row < rowCount; ++row) {
    // A row that finds no path needs no second try: later augmentations cannot open one for it.
    if (augmentFrom(row, compatibleColumns, columnOfRow, rowOfColumn)) ++size;
  }
  return size;
}

Assignment solveAssignment(std::span<const double> cells, std::size_t rows, std::size_t columns) {
  if (cells.size() != rows * columns) {
    fatal("solveAssignment: the cells do not fill the matrix");
  }
  Assignment assignment;
  if (rows == 0 || columns == 0) return assignment;

  if (rows <= columns) {
    const std::vector<std::size_t> columnOfRow = hungarian(cells, rows, columns);
    for (std::size_t i = 0; i < rows; ++i) assignment.pairs.emplace_back(i + 1, columnOfRow[i] + 1);
  } else {
    // The rows of the transposed matrix are the original columns, so the result gives a row for
    // each column. The pairs then come out in column order, hence the sort.
    const std::vector<std::size_t> rowOfColumn =
        hungarian(transposed(cells, rows, columns), columns, rows);
    for (std::size_t j = 0; j < columns; ++j) assignment.pairs.emplace_back(rowOfColumn[j] + 1, j + 1);
    std::sort(assignment.pairs.begin(), assignment.pairs.end());
  }
  for (const auto& [row, column] : assignment.pairs) {
    // The total is added from the original cells, so rounding in the potentials does not enter it.
    assignment.totalCost += cells[(row - 1) * columns + (column - 1)];
  }
  return assignment;
}

}  // namespace vantu::support
