#include "support/assignment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

namespace vantu::support {
namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(MaxMatchingSize, FindsAMaximumMatchingWhereGreedyChoiceFails) {
  struct Case {
    const char* name;
    std::size_t rows;
    std::size_t columns;
    std::vector<std::vector<std::size_t>> compatible;
    std::size_t size;
  };
  const Case cases[] = {
      {"no rows", 0, 3, {}, 0},
      {"no columns", 2, 0, {{}, {}}, 0},
      {"greedy first row takes the only column of the second", 2, 2, {{0, 1}, {0}}, 2},
      {"two rows share one column", 2, 1, {{0}, {0}}, 1},
      {"nothing compatible", 2, 2, {{}, {}}, 0},
      {"all compatible, wide", 2, 3, {{0, 1, 2}, {0, 1, 2}}, 2},
      {"all compatible, tall", 3, 2, {{0, 1}, {0, 1}, {0, 1}}, 2},
      // Needs an augmenting path of length five: r2 -> c1 -> r0 -> c0 -> r1 -> c2.
      {"long augmenting path", 3, 3, {{0, 1}, {0, 2}, {1}}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maxMatchingSize(c.rows, c.columns, c.compatible), c.size) << c.name;
  }
}

double costOf(const std::vector<double>& cells, std::size_t columns, const Pairs& pairs) {
  double total = 0.0;
  for (const auto& [row, column] : pairs) total += cells[(row - 1) * columns + (column - 1)];
  return total;
}

// The smallest total over every set of min(rows, columns) pairs, by brute force.
double bruteForceMinimum(const std::vector<double>& cells, std::size_t rows, std::size_t columns) {
  const bool wide = rows <= columns;
  const std::size_t small = wide ? rows : columns;
  const std::size_t large = wide ? columns : rows;
  std::vector<std::size_t> order(large);
  std::iota(order.begin(), order.end(), 0);
  double best = std::numeric_limits<double>::infinity();
  do {
    double total = 0.0;
    for (std::size_t k = 0; k < small; ++k) {
      total += wide ? cells[k * columns + order[k]] : cells[order[k] * columns + k];
    }
    best = std::min(best, total);
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

void expectValidAssignment(const Assignment& assignment, std::size_t rows, std::size_t columns) {
  ASSERT_EQ(assignment.pairs.size(), std::min(rows, columns));
  std::set<std::size_t> usedRows;
  std::set<std::size_t> usedColumns;
  for (const auto& [row, column] : assignment.pairs) {
    EXPECT_TRUE(row >= 1 && row <= rows && column >= 1 && column <= columns);
    EXPECT_TRUE(usedRows.insert(row).second) << "row " << row << " twice";
    EXPECT_TRUE(usedColumns.insert(column).second) << "column " << column << " twice";
  }
}

TEST(SolveAssignment, GivesTheCheapestPairsInEitherOrientation) {
  struct Case {
    std::size_t rows;
    std::size_t columns;
    std::vector<double> cells;
    Pairs pairs;
  };
  const Case cases[] = {
      {0, 0, {}, {}},
      {0, 3, {}, {}},
      {2, 0, {}, {}},
      {1, 1, {0.25}, {{1, 1}}},
      // Greedy (1, 1) would force (2, 2), total 1.0 instead of 0.5.
      {2, 2, {0.1, 0.2, 0.3, 0.9}, {{1, 2}, {2, 1}}},
      {3, 1, {0.6, 0.2, 0.4}, {{2, 1}}},
      {1, 3, {0.6, 0.4, 0.2}, {{1, 3}}},
      {2, 3, {5, 1, 3, 1, 7, 2}, {{1, 2}, {2, 1}}},
      {3, 2, {5, 1, 1, 7, 3, 2}, {{1, 2}, {2, 1}}},
  };
  for (const Case& c : cases) {
    const Assignment assignment = solveAssignment(c.cells, c.rows, c.columns);
    EXPECT_EQ(assignment.pairs, c.pairs) << c.rows << "x" << c.columns;
    EXPECT_EQ(assignment.totalCost, costOf(c.cells, c.columns, c.pairs));
  }
}

TEST(SolveAssignment, AgreesWithBruteForceOnRectangularMatrices) {
  // Deterministic pseudo-random costs in [0, 1).
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  for (std::size_t rows = 1; rows <= 6; ++rows) {
    for (std::size_t columns = 1; columns <= 6; ++columns) {
      for (int round = 0; round < 5; ++round) {
        std::vector<double> cells(rows * columns);
        for (double& cell : cells) cell = round == 0 ? std::floor(next() * 3) : next();
        const Assignment assignment = solveAssignment(cells, rows, columns);
        expectValidAssignment(assignment, rows, columns);
        EXPECT_NEAR(assignment.totalCost, bruteForceMinimum(cells, rows, columns), 1e-12)
            << rows << "x" << columns << " round " << round;
      }
    }
  }
}

TEST(SolveAssignment, EndsWithAValidAssignmentOnNaNAndInfiniteCells) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> matrices = {
      {nan, nan, nan, nan, nan, nan},
      {inf, inf, inf, inf, inf, inf},
      {nan, 0.5, inf, 0.1, -inf, nan},
  };
  for (const auto& cells : matrices) {
    expectValidAssignment(solveAssignment(cells, 2, 3), 2, 3);
    expectValidAssignment(solveAssignment(cells, 3, 2), 3, 2);
  }
}

}  // namespace
}  // namespace vantu::support
