#include "vantu/scoring/scored_line_source.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vantu/inputs/line_source.hpp"

namespace vantu {

namespace {

// The shown text of one column: the raw line, or the preprocessed one (held in `shown`).
class ShownText {
 public:
  ShownText(bool preprocessed, TextPreprocessing preprocess)
      : preprocessed_(preprocessed), preprocess_(std::move(preprocess)) {}

  std::string_view of(std::string_view raw) {
    if (!preprocessed_) return raw;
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

class ScoredLineStream final : public support::Stream<LineRecordView> {
 public:
  ScoredLineStream(const Metric& metric, const DataSource& dataSource)
      : sources_(dataSourceLineSources(dataSource)),
        shownInput_(showsPreprocessed(dataSource), preprocessOf(dataSource)),
        shownExpected_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        shownOutput_(showsPreprocessed(dataSource) && isPreprocessable(metric), preprocessOf(dataSource)),
        scorer_(makeItemScorer(metric, oneLineReading(metric, dataSource))) {}

  std::optional<LineRecordView> next() override {
    if (ended_) return std::nullopt;
    if (!input_) open();
    while (true) {
      const std::optional<std::string_view> input = input_->next();
      const std::optional<std::string_view> expected = expected_->next();
      const std::optional<std::string_view> output = output_->next();
      if (!input || !expected || !output) {
        end();
        allStreamsEnded(!input, !expected, !output);
        return std::nullopt;
      }
      if (passes(*input, *expected, *output)) return scored(*input, *expected, *output);
    }
  }

 private:
  static bool showsPreprocessed(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourceShowPreprocessed;
  }
  static const TextPreprocessing& preprocessOf(const DataSource& dataSource) {
    return dataSource.dataSourceChallengeData.challengeDataSourcePreprocess;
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

  LineRecordView scored(std::string_view input, std::string_view expected, std::string_view output) {
    const RecordNumber number = nextNumber_++;
    LineRecordView record{shownInput_.of(input), shownExpected_.of(expected), shownOutput_.of(output), number, 0.0};
    record.score = scorer_->score(number, record.input, record.expected, record.output);
    return record;
  }

  LineSourcesSpecification sources_;
  ShownText shownInput_;
  ShownText shownExpected_;
  ShownText shownOutput_;
  std::unique_ptr<ItemScorer> scorer_;
  support::LineStreamPtr input_;
  support::LineStreamPtr expected_;
  support::LineStreamPtr output_;
  RecordNumber nextNumber_ = 1;
  bool ended_ = false;
};

}  // namespace

OneLineReading oneLineReading(const Metric& metric, const DataSource& dataSource) {
  const ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  const LineSourcesSpecification sources = dataSourceLineSources(dataSource);
  const bool shown = challenge.challengeDataSourceShowPreprocessed;
  const TextPreprocessing& preprocess = challenge.challengeDataSourcePreprocess;
  const TextPreprocessing none;
  const TextPreprocessing& targets = isPreprocessable(metric) && !shown ? preprocess : none;
  return OneLineReading{
      OneLineColumn{sources.inputSource.itemSelector, shown ? none : preprocess, challenge.challengeDataSourceInput},
      OneLineColumn{sources.expectedSource.itemSelector, targets, challenge.challengeDataSourceExpected},
      OneLineColumn{sources.outSource.itemSelector, targets, dataSource.dataSourceOut},
  };
}

support::StreamPtr<LineRecordView> scoredLineSource(const Metric& metric, const DataSource& dataSource) {
  return std::make_unique<ScoredLineStream>(metric, dataSource);
}

}  // namespace vantu
