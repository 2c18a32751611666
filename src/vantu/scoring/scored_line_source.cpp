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

#include "support/ordered_tasks.hpp"
#include "support/regex.hpp"
#include "support/text_arena.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

namespace {

// The shown text of one column: the raw line, or, shown preprocessed, the text of the
// item that the evaluation reads from the line (selected and preprocessed), or the
// preprocessed line where the evaluation reads nothing of it. Kept here until the next
// line.
class ShownText {
 public:
  ShownText(bool preprocessed, TextPreprocessing preprocess)
      : preprocessed_(preprocessed), preprocess_(std::move(preprocess)) {}

  std::string_view of(std::string_view raw, const ItemTarget* read) {
    if (!preprocessed_) return raw;
    if (read != nullptr) {
      if (const auto* whole = std::get_if<RawItemTarget>(read)) return whole->text;
      shown_ = itemTargetText(*read);
      return shown_;
    }
    if (!preprocess_) return raw;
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

// Scoring on several threads pays when scoring a whole batch on one thread takes at
// least this long; cheaper metrics (a number per line) are scored on the calling thread,
// where reading the lines is most of the work.
constexpr std::chrono::microseconds kParallelScoringWorthIt{2000};

struct BatchItem {
  LineRecordView record;  // texts in the batch's arena; the score once scored
  ItemPlace place;
  ReadItem read;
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
  ScoredLineStream(const Metric& metric, const DataSource& dataSource, unsigned threads, ScoringSpread spread)
      : sources_(dataSourceLineSources(dataSource)),
        shownInput_(showsPreprocessed(dataSource), preprocessOf(dataSource)),
        shownExpected_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        shownOutput_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        scorer_(makeItemScorer(metric, oneLineReading(metric, dataSource))),
        everyThread_(threads),
        scoring_(scoringFor(threads, spread)) {}

  std::optional<LineRecordView> next() override {
    if (position_ == count_ && !nextBatch()) return std::nullopt;
    if (position_ == scoringFailure_.index()) {
      end();
      readingFailure_ = nullptr;
      count_ = position_ = 0;
      scoringFailure_.raise();
    }
    return batch_[position_++].record;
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
    while (count_ < support::kItemBatch) {
      const std::optional<std::string_view> input = input_->next();
      const std::optional<std::string_view> expected = expected_->next();
      const std::optional<std::string_view> output = output_->next();
      if (!input || !expected || !output) {
        end();
        allStreamsEnded(!input, !expected, !output);
        return;
      }
      ++line_;
      if (passes(*input, *expected, *output)) readItem(*input, *expected, *output);
    }
  }

  // The scorer reads the raw lines (its selectors pick from them whatever is shown); the
  // texts shown are taken once it has read them.
  void readItem(std::string_view input, std::string_view expected, std::string_view output) {
    const ItemPlace place{nextNumber_, line_};
    if (count_ == batch_.size()) batch_.emplace_back();
    BatchItem& item = batch_[count_];
    item.place = place;
    scorer_->read(place, input, expected, output, item.read);
    item.record = LineRecordView{shown(shownInput_, Column::Input, input, item),
                                 shown(shownExpected_, Column::Expected, expected, item),
                                 shown(shownOutput_, Column::Output, output, item), place.number, 0.0};
    ++count_;
    ++nextNumber_;
  }

  // The shown text of a line, kept in the arena. An item that could not be read is never
  // shown: its failure comes in its place.
  std::string_view shown(ShownText& text, Column column, std::string_view line, const BatchItem& item) {
    if (item.read.failure) return {};
    try {
      return arena_.keep(text.of(line, item.read.target(column)));
    } catch (const support::RegexLimitExceeded& limit) {
      throw RegexLimitOnLine(limit, item.place.line);
    }
  }

  // Scores the batch's items; the failure of the first failing one is kept for its turn.
  void scoreBatch() {
    const auto scoreItem = [this](std::size_t i) {
      BatchItem& item = batch_[i];
      try {
        item.record.score = scorer_->scoreRead(item.place, item.read);
      } catch (const support::RegexLimitExceeded& limit) {
        throw RegexLimitOnLine(limit, item.place.line);
      }
    };
    if (scoring_ == Scoring::OnEveryThread) {
      scoringFailure_ = everyThread_.runAll(count_, scoreItem);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    scoringFailure_ = thisThread_.runAll(count_, scoreItem);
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
  support::OrderedTasks thisThread_{1};
  support::OrderedTasks everyThread_;
  Scoring scoring_;
  support::FirstFailure scoringFailure_;  // of the current batch
  support::LineStreamPtr input_;
  support::LineStreamPtr expected_;
  support::LineStreamPtr output_;
  RecordNumber nextNumber_ = 1;
  RecordNumber line_ = 0;  // of the files, the last one read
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
  const TextPreprocessing& preprocess = challenge.challengeDataSourcePreprocess;
  const TextPreprocessing none;
  const TextPreprocessing& targets = isPreprocessable(metric) ? preprocess : none;
  return OneLineReading{
      OneLineColumn{selectorOf(sources.inputSource), preprocess, challenge.challengeDataSourceInput},
      OneLineColumn{selectorOf(sources.expectedSource), targets, challenge.challengeDataSourceExpected},
      OneLineColumn{selectorOf(sources.outSource), targets, dataSource.dataSourceOut},
  };
}

support::StreamPtr<LineRecordView> scoredLineSource(const Metric& metric, const DataSource& dataSource,
                                                    unsigned threads, ScoringSpread spread) {
  return std::make_unique<ScoredLineStream>(metric, dataSource, threads, spread);
}

}  // namespace vantu
