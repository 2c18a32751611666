#include "vantu/scoring/scored_line_source.hpp"

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/fatal.hpp"
#include "support/ordered_tasks.hpp"
#include "support/regex.hpp"
#include "support/text_arena.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"

namespace vantu {

namespace {

// Scoring on several threads pays when scoring a whole batch on one thread takes at
// least this long; cheaper metrics (a number per line) are scored on the calling thread,
// where reading the lines is most of the work.
constexpr std::chrono::microseconds kParallelScoringWorthIt{2000};

// The text shown of a line: the line itself, or with a preprocessing the preprocessed
// line, kept in `shown`; `line` is the copy of the line that the preprocessing reads.
std::string_view shownText(const TextPreprocessing* preprocess, std::string_view raw, RecordNumber number,
                           std::string& line, std::string& shown) {
  if (preprocess == nullptr) return raw;
  line.assign(raw);
  try {
    shown = (*preprocess)(line);
  } catch (const support::RegexLimitExceeded& limit) {
    throw RegexLimitOnLine(limit, number);
  }
  return shown;
}

// One item of a batch: its input and expected lines (in the batch's arena), their shown
// texts when these are preprocessed, and how many of its outputs were read: all of them,
// but for the last item of a batch that a failure to read the next output ended.
struct BatchItem {
  std::string_view input;
  std::string_view expected;
  std::string shownInput;
  std::string shownExpected;
  RecordNumber number = 0;
  std::size_t outputsRead = 0;
};

// One output of an item: its line (in the batch's arena), its shown text when that is
// preprocessed, and what the scorer read.
struct BatchOutput {
  std::string_view line;
  std::string shown;
  ReadItem read;
};

// What pulling the next line of an output gave: a line, the end, or a failure.
struct PulledLine {
  std::optional<std::string_view> line;
  std::exception_ptr failure;
};

// The scored items of several outputs of one test set, read in one pass. A batch of items
// is read on this thread in file order (the input, expected and output lines, the
// filter, the numbering), then each item is shown and scored, its outputs one after
// another, on every thread when the first full batch shows that this pays; then the
// candidate lists are handed out in order. A failure met while reading comes after the
// outputs read before it (those of earlier items, and the earlier outputs of its own
// item), one of an item's showing or scoring when that item's turn comes: what the
// streams of the outputs, read one item after another and zipped, would give.
class ScoredCandidates final : public support::Stream<CandidateList> {
  enum class Scoring { Undecided, OnThisThread, OnEveryThread };

 public:
  ScoredCandidates(const Metric& metric, const DataSource& dataSource, const std::vector<SmartSourceSpec>& outputs,
                   unsigned threads, ScoringSpread spread)
      : sources_(dataSourceLineSources(dataSource)),
        preprocess_(dataSource.dataSourceChallengeData.challengeDataSourcePreprocess),
        inputShownPreprocessed_(showsPreprocessed(dataSource) && preprocess_),
        targetsShownPreprocessed_(inputShownPreprocessed_ && isPreprocessable(metric)),
        everyThread_(threads),
        scoring_(scoringFor(threads, spread)) {
    if (outputs.empty()) support::fatal("scored candidates of no output");
    if (outputs.size() > 1 && !std::holds_alternative<NoFilter>(sources_.filter)) {
      support::fatal("a feature filter over the outputs read in one pass");
    }
    for (const SmartSourceSpec& output : outputs) {
      DataSource withOutput = dataSource;
      withOutput.dataSourceOut = output;
      outputSources_.push_back(dataSourceLineSources(withOutput).outSource);
      scorers_.push_back(makeItemScorer(metric, oneLineReading(metric, withOutput)));
    }
    outputs_.resize(outputSources_.size());
    pulled_.resize(outputSources_.size());
  }

  std::optional<CandidateList> next() override {
    if (position_ == count_ && !nextBatch()) return std::nullopt;
    const std::size_t i = position_++;
    if (i == scoringFailure_.index()) fail(scoringFailure_.exception());
    if (items_[i].outputsRead < outputCount()) fail(readingFailure_);
    return CandidateList(records_.data() + i * outputCount(), outputCount());
  }

 private:
  static bool showsPreprocessed(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourceShowPreprocessed;
  }

  std::size_t outputCount() const { return outputSources_.size(); }

  // The preprocessing of a shown text; none when it is shown raw.
  const TextPreprocessing* shownPreprocessing(bool preprocessed) const { return preprocessed ? &preprocess_ : nullptr; }

  // The stream ends with the failure.
  [[noreturn]] void fail(std::exception_ptr failure) {
    end();
    readingFailure_ = nullptr;
    count_ = position_ = 0;
    std::rethrow_exception(failure);
  }

  // Reads and scores the next batch; false at the end of the data. Raises the failure
  // that ended the reading of the previous batch.
  bool nextBatch() {
    while (true) {
      if (readingFailure_) fail(readingFailure_);
      count_ = 0;
      position_ = 0;
      arena_.reset();
      if (ended_) return false;
      try {
        readBatch();
      } catch (...) {
        readingFailure_ = std::current_exception();
      }
      scoreBatch();
      if (count_ > 0) return true;
    }
  }

  void readBatch() {
    if (!input_) open();
    while (count_ < support::kItemBatch) {
      const std::optional<std::string_view> input = input_->next();
      const std::optional<std::string_view> expected = expected_->next();
      pullOutputs();
      const std::size_t withLines = outputsWithLines(input && expected);
      if (withLines == outputCount()) {
        if (passes(*input, *expected, *pulled_.front().line)) keepItem(*input, *expected, withLines);
        continue;
      }
      // The outputs before the first one whose stream ends here give their records first.
      if (withLines > 0) keepItem(*input, *expected, withLines);
      end();
      endOutputs(withLines, !input, !expected);
      return;
    }
  }

  // Pulls the next line of every output, each opened at its first pull.
  void pullOutputs() {
    for (std::size_t k = 0; k < outputCount(); ++k) {
      PulledLine& pulled = pulled_[k];
      try {
        if (!outputs_[k]) outputs_[k] = outputSources_[k].lineStream();
        pulled.line = outputs_[k]->next();
        pulled.failure = nullptr;
      } catch (...) {
        pulled.line.reset();
        pulled.failure = std::current_exception();
      }
    }
  }

  // How many outputs, from the first, have a line at this position beside the input and
  // expected lines.
  std::size_t outputsWithLines(bool inputAndExpected) const {
    if (!inputAndExpected) return 0;
    std::size_t k = 0;
    while (k < outputCount() && pulled_[k].line) ++k;
    return k;
  }

  // At a position where the stream of output `first` ends: its failure, or when the input,
  // expected and output files all end here, that of the first other output that does
  // not end with them.
  void endOutputs(std::size_t first, bool inputEnded, bool expectedEnded) const {
    for (std::size_t k = first; k < outputCount(); ++k) {
      if (pulled_[k].failure) std::rethrow_exception(pulled_[k].failure);
      allStreamsEnded(inputEnded, expectedEnded, !pulled_[k].line);
    }
  }

  // Keeps the lines of the item, with its first `outputs` outputs, in the batch.
  void keepItem(std::string_view input, std::string_view expected, std::size_t outputs) {
    if (count_ == items_.size()) {
      items_.emplace_back();
      batchOutputs_.resize(items_.size() * outputCount());
      records_.resize(items_.size() * outputCount());
    }
    BatchItem& item = items_[count_];
    item.input = arena_.keep(input);
    item.expected = arena_.keep(expected);
    item.number = nextNumber_++;
    item.outputsRead = outputs;
    for (std::size_t k = 0; k < outputs; ++k) batchOutputs_[count_ * outputCount() + k].line = arena_.keep(*pulled_[k].line);
    ++count_;
  }

  // Shows and scores the item's outputs in order; raises the first failure.
  void scoreItem(std::size_t i, std::string& line) {
    BatchItem& item = items_[i];
    const RecordNumber number = item.number;
    const TextPreprocessing* const targets = shownPreprocessing(targetsShownPreprocessed_);
    const std::string_view input =
        shownText(shownPreprocessing(inputShownPreprocessed_), item.input, number, line, item.shownInput);
    const std::string_view expected = shownText(targets, item.expected, number, line, item.shownExpected);
    for (std::size_t k = 0; k < item.outputsRead; ++k) {
      BatchOutput& output = batchOutputs_[i * outputCount() + k];
      const std::string_view shown = shownText(targets, output.line, number, line, output.shown);
      if (k == 0) {
        scorers_[k]->read(number, input, expected, shown, output.read);
      } else {
        output.read = batchOutputs_[i * outputCount()].read;
        scorers_[k]->readOtherOutput(number, shown, output.read);
      }
      try {
        records_[i * outputCount() + k] = LineRecordView{input, expected, shown, number,
                                                         scorers_[k]->scoreRead(number, output.read)};
      } catch (const support::RegexLimitExceeded& limit) {
        throw RegexLimitOnLine(limit, number);
      }
    }
  }

  // Scores the batch's items; the failure of the first failing one is kept for its turn.
  void scoreBatch() {
    scratch_.resize(support::OrderedTasks::taskCount(support::kItemBatch, support::kItemsPerTask));
    const auto scoreItems = [this](support::OrderedTasks& tasks) {
      return tasks.forEachItemAll(count_, support::kItemsPerTask,
                                  [this](std::size_t i, std::size_t task) { scoreItem(i, scratch_[task]); });
    };
    if (scoring_ == Scoring::OnEveryThread) {
      scoringFailure_ = scoreItems(everyThread_);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    scoringFailure_ = scoreItems(thisThread_);
    if (scoring_ == Scoring::Undecided && count_ == support::kItemBatch) {
      const bool worthIt = std::chrono::steady_clock::now() - start >= kParallelScoringWorthIt;
      scoring_ = worthIt ? Scoring::OnEveryThread : Scoring::OnThisThread;
    }
  }

  // How the batches are scored: on the calling thread alone with one thread; on several,
  // on all of them from the first batch, or as the first full batch decides.
  static Scoring scoringFor(unsigned threads, ScoringSpread spread) {
    if (threads <= 1) return Scoring::OnThisThread;
    return spread == ScoringSpread::OnEveryThread ? Scoring::OnEveryThread : Scoring::Undecided;
  }

  void open() {
    input_ = sources_.inputSource.lineStream();
    expected_ = sources_.expectedSource.lineStream();
  }

  void end() {
    ended_ = true;
    input_.reset();
    expected_.reset();
    for (support::LineStreamPtr& output : outputs_) output.reset();
  }

  // The data source's filter on the three raw lines.
  bool passes(std::string_view input, std::string_view expected, std::string_view output) const {
    if (std::holds_alternative<NoFilter>(sources_.filter)) return true;
    const auto raw = [](std::string_view text) {
      return SourceItem<ItemTarget>(Got<ItemTarget>{RawItemTarget{std::string(text)}});
    };
    return passesFilter(sources_.filter, TargetRecord{raw(input), raw(expected), raw(output)});
  }

  LineSourcesSpecification sources_;
  TextPreprocessing preprocess_;
  bool inputShownPreprocessed_;
  bool targetsShownPreprocessed_;  // the expected and output texts
  std::vector<LineSource> outputSources_;
  std::vector<std::unique_ptr<ItemScorer>> scorers_;  // one per output
  support::OrderedTasks thisThread_{1};
  support::OrderedTasks everyThread_;
  Scoring scoring_;
  support::FirstFailure scoringFailure_;  // of the current batch
  support::LineStreamPtr input_;
  support::LineStreamPtr expected_;
  std::vector<support::LineStreamPtr> outputs_;
  std::vector<PulledLine> pulled_;  // at the position being read, by output
  RecordNumber nextNumber_ = 1;
  bool ended_ = false;
  // The batch; its items are reused from batch to batch, each with its outputs and
  // records one after another.
  std::vector<BatchItem> items_;
  std::vector<BatchOutput> batchOutputs_;
  std::vector<LineRecordView> records_;
  std::vector<std::string> scratch_;  // a line's copy, one per task
  std::size_t count_ = 0;             // items in the current batch
  std::size_t position_ = 0;          // the next one to hand out
  support::TextArena arena_;
  std::exception_ptr readingFailure_;
};

// The records of the streams zipped by position; see zipCandidates.
class ZippedCandidates final : public support::Stream<CandidateList> {
 public:
  explicit ZippedCandidates(std::vector<support::StreamPtr<LineRecordView>> streams)
      : streams_(std::move(streams)), records_(streams_.size()) {}

  std::optional<CandidateList> next() override {
    if (streams_.empty()) return std::nullopt;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      std::optional<LineRecordView> record = streams_[i]->next();
      if (!record) {
        drainAllBut(i);
        streams_.clear();
        return std::nullopt;
      }
      records_[i] = *record;
    }
    return CandidateList(records_);
  }

 private:
  // Every stream but the one that has ended read to its end, in order, so that its
  // errors show.
  void drainAllBut(std::size_t ended) {
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (i == ended) continue;
      while (streams_[i]->next()) {
      }
    }
  }

  std::vector<support::StreamPtr<LineRecordView>> streams_;
  std::vector<LineRecordView> records_;
};

// The records of the one output.
class ScoredLineStream final : public support::Stream<LineRecordView> {
 public:
  ScoredLineStream(const Metric& metric, const DataSource& dataSource, unsigned threads, ScoringSpread spread)
      : candidates_(metric, dataSource, {dataSource.dataSourceOut}, threads, spread) {}

  std::optional<LineRecordView> next() override {
    const std::optional<CandidateList> candidates = candidates_.next();
    if (!candidates) return std::nullopt;
    return candidates->front();
  }

 private:
  ScoredCandidates candidates_;
};

}  // namespace

OneLineReading oneLineReading(const Metric& metric, const DataSource& dataSource) {
  const ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  const LineSourcesSpecification sources = dataSourceLineSources(dataSource);
  const auto selectorOf = [&challenge](const LineSource& source) {
    return challenge.challengeDataSourceSelector ? source.itemSelector : ItemSelector();
  };
  const bool shown = challenge.challengeDataSourceShowPreprocessed;
  const TextPreprocessing& preprocess = challenge.challengeDataSourcePreprocess;
  const TextPreprocessing none;
  const TextPreprocessing& targets = isPreprocessable(metric) && !shown ? preprocess : none;
  return OneLineReading{
      OneLineColumn{selectorOf(sources.inputSource), shown ? none : preprocess, challenge.challengeDataSourceInput},
      OneLineColumn{selectorOf(sources.expectedSource), targets, challenge.challengeDataSourceExpected},
      OneLineColumn{selectorOf(sources.outSource), targets, dataSource.dataSourceOut},
  };
}

support::StreamPtr<LineRecordView> scoredLineSource(const Metric& metric, const DataSource& dataSource,
                                                    unsigned threads, ScoringSpread spread) {
  return std::make_unique<ScoredLineStream>(metric, dataSource, threads, spread);
}

support::StreamPtr<CandidateList> zipCandidates(std::vector<support::StreamPtr<LineRecordView>> streams) {
  return std::make_unique<ZippedCandidates>(std::move(streams));
}

support::StreamPtr<CandidateList> scoredCandidateSource(const Metric& metric, const DataSource& dataSource,
                                                        const std::vector<SmartSourceSpec>& outputs, unsigned threads,
                                                        ScoringSpread spread) {
  if (outputs.size() == 1 || std::holds_alternative<NoFilter>(dataSource.dataSourceChallengeData.challengeDataSourceFilter)) {
    return std::make_unique<ScoredCandidates>(metric, dataSource, outputs, threads, spread);
  }
  std::vector<support::StreamPtr<LineRecordView>> streams;
  for (const SmartSourceSpec& output : outputs) {
    DataSource withOutput = dataSource;
    withOutput.dataSourceOut = output;
    streams.push_back(scoredLineSource(metric, withOutput, threads, spread));
  }
  return zipCandidates(std::move(streams));
}

}  // namespace vantu
