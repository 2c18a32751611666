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

#include "support/regex.hpp"
#include "support/text_arena.hpp"
#include "support/worker_pool.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

namespace {

// The shown text of one column: the raw line, or the preprocessed one, kept here until
// the next line.
class ShownText {
 public:
  ShownText(bool preprocessed, TextPreprocessing preprocess)
      : preprocessed_(preprocessed), preprocess_(std::move(preprocess)) {}

  std::string_view of(std::string_view raw) {
    if (!preprocessed_ || !preprocess_) return raw;
    line_.assign(raw);
    shown_ = preprocess_(line_);
    return shown_;
  }

 private:
  bool preprocessed_;
  TextPreprocessing preprocess_;
  std::string line_;
  std::string shown_;
};

// Items read ahead and scored together, at most this many at a time.
constexpr std::size_t kBatchSize = 4096;
// Scoring on several threads pays when scoring a whole batch on one thread takes at
// least this long; cheaper metrics (a number per line) are scored on the calling thread,
// where reading the lines is most of the work.
constexpr std::chrono::microseconds kParallelScoringWorthIt{2000};

struct BatchItem {
  LineRecordView record;  // texts in the batch's arena; the score once scored
  ReadItem read;
  std::exception_ptr failure;  // of the scoring
};

// The stream reads a batch of items in file order (lines, filter, numbering, shown texts
// and the scorer's reading), scores the batch (on every thread when the first full batch
// shows that this pays), then hands the items out in order; a failure met while reading
// ends the batch and is raised after its items, one of an item's scoring when that item's
// turn comes. So what a consumer sees is what reading and scoring one item after another
// would give.
class ScoredLineStream final : public support::Stream<LineRecordView> {
  enum class Scoring { Undecided, OnThisThread, OnEveryThread };

 public:
  ScoredLineStream(const Metric& metric, const DataSource& dataSource, unsigned threads)
      : sources_(dataSourceLineSources(dataSource)),
        shownInput_(showsPreprocessed(dataSource), preprocessOf(dataSource)),
        shownExpected_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        shownOutput_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        scorer_(makeItemScorer(metric, oneLineReading(metric, dataSource))),
        threads_(threads == 0 ? support::defaultThreadCount() : threads),
        scoring_(scoringFor(threads)) {}

  std::optional<LineRecordView> next() override {
    if (position_ == count_ && !nextBatch()) return std::nullopt;
    BatchItem& item = batch_[position_++];
    if (item.failure) {
      end();
      std::rethrow_exception(item.failure);
    }
    return item.record;
  }

 private:
  static bool showsPreprocessed(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourceShowPreprocessed;
  }
  static const TextPreprocessing& preprocessOf(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourcePreprocess;
  }

  // Reads and scores the next batch; false at the end of the data. Raises the failure
  // that ended the reading of the previous batch.
  bool nextBatch() {
    if (readingFailure_) {
      end();
      std::rethrow_exception(std::exchange(readingFailure_, nullptr));
    }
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
    if (count_ == 0) return nextBatch();
    return true;
  }

  void readBatch() {
    if (!input_) open();
    while (count_ < kBatchSize) {
      const std::optional<std::string_view> input = input_->next();
      const std::optional<std::string_view> expected = expected_->next();
      const std::optional<std::string_view> output = output_->next();
      if (!input || !expected || !output) {
        end();
        allStreamsEnded(!input, !expected, !output);
        return;
      }
      if (passes(*input, *expected, *output)) readItem(*input, *expected, *output);
    }
  }

  void readItem(std::string_view input, std::string_view expected, std::string_view output) {
    const RecordNumber number = nextNumber_++;
    const LineRecordView record{shown(shownInput_, input, number), shown(shownExpected_, expected, number),
                                shown(shownOutput_, output, number), number, 0.0};
    if (count_ == batch_.size()) batch_.emplace_back();
    BatchItem& item = batch_[count_++];
    item.record = record;
    item.failure = nullptr;
    scorer_->read(number, record.input, record.expected, record.output, item.read);
  }

  // The shown text of a line, kept in the arena.
  std::string_view shown(ShownText& text, std::string_view line, RecordNumber number) {
    try {
      return arena_.keep(text.of(line));
    } catch (const support::RegexLimitExceeded& limit) {
      throw RegexLimitOnLine(limit, number);
    }
  }

  void scoreBatch() {
    const auto scoreItem = [this](std::size_t i) {
      BatchItem& item = batch_[i];
      try {
        item.record.score = scorer_->scoreRead(item.record.lineNumber, item.read);
      } catch (const support::RegexLimitExceeded& limit) {
        item.failure = std::make_exception_ptr(RegexLimitOnLine(limit, item.record.lineNumber));
      } catch (...) {
        item.failure = std::current_exception();
      }
    };
    if (scoring_ == Scoring::OnEveryThread) {
      if (!pool_) pool_ = std::make_unique<support::WorkerPool>(threads_);
      pool_->run(count_, scoreItem);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count_; ++i) scoreItem(i);
    if (scoring_ == Scoring::Undecided && count_ == kBatchSize) {
      const bool worthIt = std::chrono::steady_clock::now() - start >= kParallelScoringWorthIt;
      scoring_ = worthIt ? Scoring::OnEveryThread : Scoring::OnThisThread;
    }
  }

  // How the batches are scored: on the calling thread alone with one thread; decided by
  // the first full batch with the threads of the machine; on `threads` threads as asked.
  static Scoring scoringFor(unsigned threads) {
    if (threads == 1 || (threads == 0 && support::defaultThreadCount() == 1)) return Scoring::OnThisThread;
    return threads == 0 ? Scoring::Undecided : Scoring::OnEveryThread;
  }

  void open() {
    input_ = sources_.inputSource.lineStream();
    expected_ = sources_.expectedSource.lineStream();
    output_ = sources_.outSource.lineStream();
  }

  void end() {
    ended_ = true;
    input_.reset();
    expected_.reset();
    output_.reset();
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
  ShownText shownInput_;
  ShownText shownExpected_;
  ShownText shownOutput_;
  std::unique_ptr<ItemScorer> scorer_;
  unsigned threads_;
  Scoring scoring_;
  std::unique_ptr<support::WorkerPool> pool_;
  support::LineStreamPtr input_;
  support::LineStreamPtr expected_;
  support::LineStreamPtr output_;
  RecordNumber nextNumber_ = 1;
  bool ended_ = false;
  std::vector<BatchItem> batch_;  // its items are reused from batch to batch
  std::size_t count_ = 0;         // items in the current batch
  std::size_t position_ = 0;      // the next one to hand out
  support::TextArena arena_;
  std::exception_ptr readingFailure_;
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
                                                    unsigned threads) {
  return std::make_unique<ScoredLineStream>(metric, dataSource, threads);
}

}  // namespace vantu
