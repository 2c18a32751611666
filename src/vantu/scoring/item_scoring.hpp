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

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/sources/smart_source.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"

namespace vantu {

struct Metric;

// How the one-line source of one column reads its line: the item selector of the data
// source's line source (empty when the data source has no selector: the item is the whole
// line), the preprocessing of the one-line source (empty for none), and the source it
// stands for.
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

// The three columns of an item.
enum class Column : std::size_t { Input = 0, Expected = 1, Output = 2 };

// Where an item comes from: its number among the items scored (shown in the rows and,
// as the first line number of its one-line test set, the seed of the hashed metrics), and
// the line of the files it was read from, which the messages name (the two differ once a
// feature filter has dropped lines).
struct ItemPlace {
  RecordNumber number = 0;
  RecordNumber line = 0;
};

// The texts of one item as its one-line sources hand them to the metric's readers:
// selected and preprocessed, column by column in the order in which the evaluation reads
// them, up to the first column whose selection or preprocessing failed.
struct ReadItem {
  std::array<ItemTarget, 3> targets;  // by column
  std::array<bool, 3> read{};         // the columns read
  // The item whose input and expected texts this one shares, read with another output of
  // the same line (readOtherOutput); null when this one holds its own.
  const ReadItem* sharedTexts = nullptr;
  std::exception_ptr failure;          // of the first column that could not be read
  // A scorer that evaluates the whole item while reading it keeps the score here.
  std::optional<double> score;
  // The scorer's copy of a line while it selects from it, kept from item to item.
  std::string line;

  // The item of the column as the evaluation reads it; null when not read.
  const ItemTarget* target(Column column) const {
    if (sharedTexts != nullptr && column != Column::Output) return sharedTexts->target(column);
    const auto index = static_cast<std::size_t>(column);
    return read[index] ? &targets[index] : nullptr;
  }
};

// Scoring in two halves, so that many items can be scored at once: read() runs the item
// selectors and the preprocessing, scoreRead() parses, steps and folds. Both may run for
// several items on several threads at once (all they change is the item's); score()
// does both.
class ItemScorer {
 public:
  virtual ~ItemScorer() = default;
  // Reads the raw lines of the item into `item`; raises nothing (a failure is kept in
  // the item).
  virtual void read(ItemPlace place, std::string_view input, std::string_view expected, std::string_view output,
                    ReadItem& item) const = 0;
  // For an item that read() has read into `first` with another output (by a scorer of the
  // same metric and of the same reading of the input and expected texts): reads the item
  // with `output` in its place into `item`, which shares the input and expected texts of
  // `first` (left as they are while `item` is in use), so that they are selected and
  // preprocessed once for several outputs. What read() would give.
  virtual void readOtherOutput(ItemPlace place, std::string_view output, const ReadItem& first,
                               ReadItem& item) const = 0;
  // The score of the item read; raises what the evaluation of its one-line test set
  // raises, in that evaluation's order (UnexpectedData naming the item's line for an item
  // the metric cannot read).
  virtual double scoreRead(ItemPlace place, const ReadItem& item) const = 0;

  double score(ItemPlace place, std::string_view input, std::string_view expected, std::string_view output) const {
    ReadItem item;
    read(place, input, expected, output, item);
    return scoreRead(place, item);
  }
};

// A scorer for the metric; reads nothing and raises nothing until it scores.
std::unique_ptr<ItemScorer> makeItemScorer(const Metric& metric, const OneLineReading& reading);

// The literal form: dispatchMetric over the one-line sources of the three texts, first
// line numbered `number` (which must fit the line sources' 32-bit first line number), so
// its messages name that number. The scorers take it only for the metrics refused before
// anything is read.
double scoreByOneLineEvaluation(const Metric& metric, const OneLineReading& reading, RecordNumber number,
                                std::string_view input, std::string_view expected, std::string_view output);

}  // namespace vantu
