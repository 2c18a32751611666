#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vantu/results.hpp"

namespace vantu {

// A graph whose points are computed only when it is first read, then kept. Copies share
// the one computation. Nothing runs, and nothing can fail, unless `read` is called.
class LazyGraphSeries {
 public:
  explicit LazyGraphSeries(std::function<GraphSeries()> compute);

  const GraphSeries& read() const;

 private:
  struct State {
    std::function<GraphSeries()> compute;
    std::optional<GraphSeries> points;
  };
  std::shared_ptr<State> state_;
};

// The calibration graph of predicted probabilities P against observed outcomes O (equal
// length, element k of each describing one obtained entity): a point for every grid value
// x = i * 0.01, i = 1..99, that lies strictly between the smallest and the largest
// probability, with y the local linear regression of O on P at x, clamped to [0, 1].
// No probability at all gives no point.
GraphSeries calibrationGraphPoints(const std::vector<double>& outcomes,
                                   const std::vector<double>& probabilities);

// calibrationGraphPoints deferred until the graph is read.
LazyGraphSeries calibrationGraphSeries(std::vector<double> outcomes,
                                       std::vector<double> probabilities);

}  // namespace vantu
