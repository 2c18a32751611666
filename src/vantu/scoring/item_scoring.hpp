#pragma once

// The score of one item: the value that the ordinary evaluation of the metric gives for a
// test set made of that item alone, with every parsing rule, item selector, preprocessing
// step and error of that evaluation. A corpus metric such as BLEU scores an item with its
// corpus formula over a corpus of one item; Mean/ m scores it with m.
//
// The literal form builds the one-line test set (three in-memory line sources) and runs
// the per-metric dispatch on it. The scorers take a direct road through the same
// readers, per-item steps and final steps, one item at a time, and give the same values
// and the same errors with the same line numbers; the metrics that the dispatch refuses
// before reading anything (Mean/ over a metric it does not wrap, a hashed log-loss with
// too many bits) go the literal way, so their error is the dispatch's own.

#include <memory>
#include <string_view>

#include "data/sources/smart_source.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

// How the one-line source of one column reads its line: the item selector of the data
// source's line source, the preprocessing of the one-line source (empty for none), and
// the source it stands for.
struct OneLineColumn {
  ItemSelector itemSelector;
  TextPreprocessing preprocess;
  SmartSourceSpec sourceSpec;
};

struct OneLineReading {
  OneLineColumn input;
  OneLineColumn expected;
  OneLineColumn output;
};

class ItemScorer {
 public:
  virtual ~ItemScorer() = default;
  // The score of the item numbered `number` whose one-line sources hold these texts;
  // raises what the evaluation of that test set raises (UnexpectedData with the number
  // for an item the metric cannot read).
  virtual double score(RecordNumber number, std::string_view input, std::string_view expected,
                       std::string_view output) = 0;
};

// A scorer for the metric; reads nothing and raises nothing until it scores.
std::unique_ptr<ItemScorer> makeItemScorer(const Metric& metric, const OneLineReading& reading);

// The literal form: dispatchMetric over the one-line sources of the three texts, first
// line numbered `number` (which must fit the line sources' 32-bit first line number).
double scoreByOneLineEvaluation(const Metric& metric, const OneLineReading& reading, RecordNumber number,
                                std::string_view input, std::string_view expected, std::string_view output);

}  // namespace vantu
