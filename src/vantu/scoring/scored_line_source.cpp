#include "vantu/scoring/scored_line_source.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/fatal.hpp"
#include "support/line_batches.hpp"
#include "support/ordered_tasks.hpp"
#include "support/regex.hpp"
#include "support/text_arena.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

namespace {

// Scoring on several threads pays when scoring an item on one thread takes at least this
// long, as the first items timed show; cheaper metrics (a number per line) are scored on
// the calling thread, where reading the lines is most of the work.
constexpr std::chrono::nanoseconds kParallelScoringWorthIt{500};
constexpr std::size_t kItemsTimed = 1024;

// The shown text of one column: the raw line, or, shown preprocessed, the text of the
// item that the evaluation reads from the line (selected and preprocessed), or the
// preprocessed line where the evaluation reads nothing of it, kept in `shown`. Shares
// nothing between threads.
class ShownText {
 public:
  ShownText(bool preprocessed, TextPreprocessing preprocess)
      : preprocessed_(preprocessed), preprocess_(std::move(preprocess)) {}

  std::string_view of(std::string_view raw, const ItemTarget* read, std::string& shown) const {
    if (!preprocessed_) return raw;
    if (read != nullptr) {
      if (const auto* whole = std::get_if<RawItemTarget>(read)) return whole->text;
      shown = itemTargetText(*read);
      return shown;
    }
    if (leavesTextsUnchanged(preprocess_)) return raw;
    preprocess_.apply(raw, shown);
    return shown;
  }

 private:
  bool preprocessed_;
  TextPreprocessing preprocess_;
};

// One item of a job: its input and expected lines (in the job's arena), their shown texts
// when these are preprocessed, where it comes from, and how many of its outputs were read: all of them, but
// for the last item of the reading that a failure to read the next output ended.
struct JobItem {
  std::string_view input;
  std::string_view expected;
  std::string shownInput;
  std::string shownExpected;
  ItemPlace place;
  std::size_t outputsRead = 0;
};

// One output of an item: its line (in the job's arena), its shown text when that is
// preprocessed, and what the scorer read.
struct JobOutput {
  std::string_view line;
  std::string shown;
  ReadItem read;
};

// The chunks of a job's texts: a job holds about a thousand lines, and a run keeps a few
// more jobs than threads, whose memory is faulted in once.
constexpr std::size_t kJobArenaChunk = 128 << 10;

// Items read together and scored together on one thread: each item with its outputs and
// its records one after another; the failure of the first item that failed (the items
// after it are not scored), and the failure that ended the reading after the items. Kept
// from job to job.
struct Job {
  std::vector<JobItem> items;
  std::vector<JobOutput> outputs;
  std::vector<LineRecordView> records;
  std::size_t count = 0;
  support::TextArena arena{kJobArenaChunk};
  support::FirstFailure failure;
  std::exception_ptr readingFailure;
  bool scored = false;  // here, as it was read; else on the pipeline, awaited there
};

// What pulling the next line of an output gave: a line, the end, or a failure.
struct PulledLine {
  std::optional<std::string_view> line;
  std::exception_ptr failure;
};

// The scored items of several outputs of one test set, read in one pass. The items are
// read on this thread in file order (the input, expected and output lines, each file
// read ahead on a thread of its own; the filter; the numbering) a job of about a thousand
// at a time. Each job's items are shown and scored, each item's outputs one after
// another: on this thread, or on a pipeline of every thread when the first thousand
// items show that this pays, several jobs at once while this thread reads the next ones
// and hands out the records of the oldest. A failure met while reading comes after the
// outputs read before it (those of earlier items, and the earlier outputs of its own
// item), one of an item's showing or scoring when that item's turn comes: what the
// streams of the outputs, read one item after another and zipped, would give.
class ScoredCandidates final : public support::Stream<CandidateList> {
  enum class Scoring { Undecided, OnThisThread, OnEveryThread };

 public:
  ScoredCandidates(const Metric& metric, const DataSource& dataSource, const std::vector<SmartSourceSpec>& outputs,
                   unsigned threads, ScoringSpread spread)
      : sources_(dataSourceLineSources(dataSource)),
        shownInput_(showsPreprocessed(dataSource), preprocessOf(dataSource)),
        shownTargets_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        scoring_(scoringFor(threads, spread)),
        jobsOnTheirWay_(jobsOnTheirWay(threads, outputs.size())),
        pipeline_(std::in_place, scoringThreads(threads)) {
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
    itemsPerJob_ = std::max<std::size_t>(16, kOutputsPerJob / outputCount());
  }

  // The jobs started on the pipeline refer to this stream: they are dropped or waited
  // for before anything else goes.
  ~ScoredCandidates() override { pipeline_.reset(); }

  std::optional<CandidateList> next() override {
    while (true) {
      if (current_) {
        if (position_ < current_->count) {
          const std::size_t i = position_++;
          if (i == current_->failure.index()) fail(current_->failure.exception());
          if (current_->items[i].outputsRead < outputCount()) fail(current_->readingFailure);
          return CandidateList(current_->records.data() + i * outputCount(), outputCount());
        }
        if (current_->readingFailure) fail(current_->readingFailure);
        spare_.push_back(std::move(current_));
      }
      if (!takeJob()) return std::nullopt;
    }
  }

 private:
  // Outputs scored in one job: a few milliseconds of BLEU.
  static constexpr std::size_t kOutputsPerJob = 1024;

  static bool showsPreprocessed(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourceShowPreprocessed;
  }
  static const TextPreprocessing& preprocessOf(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourcePreprocess;
  }

  std::size_t outputCount() const { return outputSources_.size(); }

  // The stream ends with the failure.
  [[noreturn]] void fail(std::exception_ptr failure) {
    end();
    pipeline_.reset();
    onTheirWay_.clear();
    current_.reset();
    std::rethrow_exception(failure);
  }

  // Makes the oldest job on its way the current one, once scored, after starting as many
  // more as may be on their way; false when the reading has ended and none is left.
  bool takeJob() {
    while (!ended_ && onTheirWay_.size() < (scoring_ == Scoring::OnEveryThread ? jobsOnTheirWay_ : 1)) {
      startJob();
    }
    if (onTheirWay_.empty()) return false;
    current_ = std::move(onTheirWay_.front());
    onTheirWay_.pop_front();
    position_ = 0;
    if (!current_->scored) pipeline_->awaitOldest();
    return true;
  }

  // Reads the next job, and scores it here or starts it on the pipeline.
  void startJob() {
    std::unique_ptr<Job> job = newJob();
    readJob(*job);
    Job& read = *job;
    onTheirWay_.push_back(std::move(job));
    if (scoring_ == Scoring::OnEveryThread) {
      read.scored = false;
      pipeline_->start([this, &read] { scoreJob(read); });
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    scoreJob(read);
    read.scored = true;
    if (scoring_ == Scoring::Undecided) decideScoring(read.count, std::chrono::steady_clock::now() - start);
  }

  std::unique_ptr<Job> newJob() {
    if (spare_.empty()) return std::make_unique<Job>();
    std::unique_ptr<Job> job = std::move(spare_.back());
    spare_.pop_back();
    return job;
  }

  // Scoring goes on every thread once the first items, scored here, took long enough to
  // pay for it.
  void decideScoring(std::size_t items, std::chrono::steady_clock::duration took) {
    itemsTimed_ += items;
    timeTaken_ += took;
    if (itemsTimed_ < kItemsTimed) return;
    const bool worthIt = timeTaken_ >= kParallelScoringWorthIt * static_cast<std::int64_t>(itemsTimed_);
    scoring_ = worthIt ? Scoring::OnEveryThread : Scoring::OnThisThread;
  }

  // Reads the items of a job; a failure is kept after them and ends the reading.
  void readJob(Job& job) {
    job.count = 0;
    job.arena.reset();
    job.readingFailure = nullptr;
    try {
      readItems(job);
    } catch (...) {
      job.readingFailure = std::current_exception();
      ended_ = true;
    }
  }

  void readItems(Job& job) {
    if (!input_) open();
    while (job.count < itemsPerJob_) {
      const std::optional<std::string_view> input = input_->next();
      const std::optional<std::string_view> expected = expected_->next();
      pullOutputs();
      if (input && expected) ++line_;
      const std::size_t withLines = outputsWithLines(input && expected);
      if (withLines == outputCount()) {
        if (passes(*input, *expected, *pulled_.front().line)) keepItem(job, *input, *expected, withLines);
        continue;
      }
      // The outputs before the first one whose stream ends here give their records first.
      if (withLines > 0) keepItem(job, *input, *expected, withLines);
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
        if (!outputs_[k]) outputs_[k] = support::readLinesAhead(outputSources_[k].lineStream(), support::kItemBatch);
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

  // Keeps the lines of the item, with its first `outputs` outputs, in the job.
  void keepItem(Job& job, std::string_view input, std::string_view expected, std::size_t outputs) {
    if (job.count == job.items.size()) {
      job.items.emplace_back();
      job.outputs.resize(job.items.size() * outputCount());
      job.records.resize(job.items.size() * outputCount());
    }
    JobItem& item = job.items[job.count];
    item.input = job.arena.keep(input);
    item.expected = job.arena.keep(expected);
    item.place = ItemPlace{nextNumber_++, line_};
    item.outputsRead = outputs;
    for (std::size_t k = 0; k < outputs; ++k) {
      job.outputs[job.count * outputCount() + k].line = job.arena.keep(*pulled_[k].line);
    }
    ++job.count;
  }

  // Scores the job's items in order, up to the first that fails.
  void scoreJob(Job& job) const {
    job.failure = support::FirstFailure();
    for (std::size_t i = 0; i < job.count; ++i) {
      try {
        scoreItem(job, i);
      } catch (...) {
        job.failure.keep(i, std::current_exception());
        return;
      }
    }
  }

  // Scores the item's outputs in order and shows them; raises the first failure. The
  // scorer reads the raw lines (its selectors pick from them whatever is shown); the texts
  // shown are taken once it has read them. An item that could not be read is never shown:
  // its failure comes in its place.
  void scoreItem(Job& job, std::size_t i) const {
    JobItem& item = job.items[i];
    const ItemPlace place = item.place;
    std::string_view input;
    std::string_view expected;
    for (std::size_t k = 0; k < item.outputsRead; ++k) {
      JobOutput& output = job.outputs[i * outputCount() + k];
      if (k == 0) {
        scorers_[k]->read(place, item.input, item.expected, output.line, output.read);
      } else {
        scorers_[k]->readOtherOutput(place, output.line, job.outputs[i * outputCount()].read, output.read);
      }
      const ReadItem& read = output.read;
      try {
        std::string_view shown;
        if (!read.failure) {
          if (k == 0) {
            input = shownInput_.of(item.input, read.target(Column::Input), item.shownInput);
            expected = shownTargets_.of(item.expected, read.target(Column::Expected), item.shownExpected);
          }
          shown = shownTargets_.of(output.line, read.target(Column::Output), output.shown);
        }
        job.records[i * outputCount() + k] =
            LineRecordView{input, expected, shown, place.number, scorers_[k]->scoreRead(place, read), place.line};
      } catch (const support::RegexLimitExceeded& limit) {
        throw RegexLimitOnLine(limit, place.line);
      }
    }
  }

  // This thread reads the lines of every file and hands out the records, which keeps a
  // core busy when there are several outputs: the pipeline leaves it that core. (A
  // pipeline of one thread would run its jobs on this one.)
  static unsigned scoringThreads(unsigned threads) { return threads > 2 ? threads - 1 : threads; }

  // With several outputs this thread takes longer over each job it reads and hands out:
  // twice as many jobs on their way keep the pipeline's threads busy meanwhile.
  static std::size_t jobsOnTheirWay(unsigned threads, std::size_t outputs) {
    return (outputs > 1 ? 2 : 1) * std::size_t{std::max(threads, 1u)} + 2;
  }

  // How the jobs are scored: on the calling thread alone with one thread; on several,
  // on all of them from the first job, or as the first full batch of items decides.
  static Scoring scoringFor(unsigned threads, ScoringSpread spread) {
    if (threads <= 1) return Scoring::OnThisThread;
    return spread == ScoringSpread::OnEveryThread ? Scoring::OnEveryThread : Scoring::Undecided;
  }

  // Each file is read on a thread of its own, a few batches ahead.
  void open() {
    input_ = support::readLinesAhead(sources_.inputSource.lineStream(), support::kItemBatch);
    expected_ = support::readLinesAhead(sources_.expectedSource.lineStream(), support::kItemBatch);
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
  ShownText shownInput_;
  ShownText shownTargets_;  // the expected and output texts
  std::vector<LineSource> outputSources_;
  std::vector<std::unique_ptr<ItemScorer>> scorers_;  // one per output
  Scoring scoring_;
  std::size_t itemsTimed_ = 0;  // scored here while undecided, and the time they took
  std::chrono::steady_clock::duration timeTaken_{};
  std::size_t itemsPerJob_ = 0;
  std::size_t jobsOnTheirWay_;  // the most, on every thread
  support::LineStreamPtr input_;
  support::LineStreamPtr expected_;
  std::vector<support::LineStreamPtr> outputs_;
  std::vector<PulledLine> pulled_;  // at the position being read, by output
  RecordNumber nextNumber_ = 1;
  RecordNumber line_ = 0;  // of the files, the last one read
  bool ended_ = false;     // the reading
  std::deque<std::unique_ptr<Job>> onTheirWay_;  // read, scored or being scored, oldest first
  std::unique_ptr<Job> current_;                 // whose records are handed out
  std::size_t position_ = 0;                     // of the next one in it
  std::vector<std::unique_ptr<Job>> spare_;
  std::optional<support::TaskPipeline> pipeline_;  // reset before the jobs go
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
