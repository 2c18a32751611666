#include "vantu/evaluation/core.hpp"

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "support/utf8.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/metrics/prob_list.hpp"

namespace vantu {

// --- Missing-path errors -------------------------------------------------------------

void throwNoInputFile(const std::string& path) { throw VantuException(failure::NoInputFile{path}); }
void throwNoOutFile(const std::string& path) { throw VantuException(failure::NoOutFile{path}); }
void throwNoOutDirectory(const std::string& path) { throw VantuException(failure::NoOutDirectory{path}); }
void throwNoOutTestDirectory(const std::string& path) {
  throw VantuException(failure::NoOutTestDirectory{path});
}
void throwNoExpectedFile(const std::string& path) { throw VantuException(failure::NoExpectedFile{path}); }
void throwNoExpectedDirectory(const std::string& path) {
  throw VantuException(failure::NoExpectedDirectory{path});
}
void throwNoExpectedTestDirectory(const std::string& path) {
  throw VantuException(failure::NoExpectedTestDirectory{path});
}
void throwNoHeaderFile(const std::string& path) { throw VantuException(failure::NoHeaderFile{path}); }

const VantuException& emptyOutputException() {
  static const VantuException exception(failure::EmptyOutput{});
  return exception;
}

const VantuException& unexpectedMultipleOutputsException() {
  static const VantuException exception(failure::UnexpectedMultipleOutputs{});
  return exception;
}

// --- Order of outputs ----------------------------------------------------------------

namespace {

// Bytes of UTF-8 compare in the order of the code points they encode.
std::strong_ordering compareCharacters(char a, char b) {
  return static_cast<unsigned char>(a) <=> static_cast<unsigned char>(b);
}

// Walks two texts in step from i and j; the character at a position past the end of its
// text counts as ended.
struct NaturalWalk {
  std::string_view a;
  std::string_view b;
  std::size_t i = 0;
  std::size_t j = 0;

  bool aEnded() const { return i >= a.size(); }
  bool bEnded() const { return j >= b.size(); }
  bool aDigit() const { return !aEnded() && support::isAsciiDigit(a[i]); }
  bool bDigit() const { return !bEnded() && support::isAsciiDigit(b[j]); }
  void advance() {
    ++i;
    ++j;
  }

  // Runs of digits with a leading zero: digit by digit from the left, the first difference
  // decides; a run that ends before the other is less. Both runs ending together leave the
  // walk at the characters after them, with no decision.
  std::optional<std::strong_ordering> compareLeadingZeroRuns() {
    for (;; advance()) {
      if (!aDigit() && !bDigit()) return std::nullopt;
      if (!aDigit()) return std::strong_ordering::less;
      if (!bDigit()) return std::strong_ordering::greater;
      if (a[i] != b[j]) return compareCharacters(a[i], b[j]);
    }
  }

  // Runs of digits compared as numbers: the longer run is greater; for equal lengths the
  // first differing digit is the tie-break.
  std::optional<std::strong_ordering> compareNumberRuns() {
    std::strong_ordering tieBreak = std::strong_ordering::equal;
    for (;; advance()) {
      if (aEnded() && bEnded()) return tieBreak;
      if (aEnded()) return std::strong_ordering::less;
      if (bEnded()) return std::strong_ordering::greater;
      if (aDigit() != bDigit()) return aDigit() ? std::strong_ordering::greater : std::strong_ordering::less;
      if (!aDigit()) {
        if (tieBreak != 0) return tieBreak;
        return std::nullopt;
      }
      if (tieBreak == 0) tieBreak = compareCharacters(a[i], b[j]);
    }
  }
};

}  // namespace

std::strong_ordering naturalOrder(std::string_view a, std::string_view b) {
  NaturalWalk walk{a, b};
  for (;;) {
    if (walk.aEnded() && walk.bEnded()) return std::strong_ordering::equal;
    if (walk.aEnded()) return std::strong_ordering::less;
    if (walk.bEnded()) return std::strong_ordering::greater;
    const char ca = a[walk.i];
    const char cb = b[walk.j];
    if (walk.aDigit() && walk.bDigit()) {
      const std::optional<std::strong_ordering> decided =
          (ca == '0' || cb == '0') ? walk.compareLeadingZeroRuns() : walk.compareNumberRuns();
      if (decided) return *decided;
      continue;
    }
    if (ca != cb) return compareCharacters(ca, cb);
    walk.advance();
  }
}

std::strong_ordering compareOutputsNaturally(const OutputResults& a, const OutputResults& b) {
  return naturalOrder(showSmartSourceSpec(a.first), showSmartSourceSpec(b.first));
}

// --- Labels of an output item --------------------------------------------------------

std::vector<std::string> outputItemLabels(const ItemTarget& target) {
  return std::visit(
      [](const auto& t) -> std::vector<std::string> {
        using Target = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<Target, RawItemTarget>) {
          return likelyWords(parseWordsWithProbs(t.text));
        } else {
          return t.texts;
        }
      },
      target);
}

// --- Data format of a source ---------------------------------------------------------

DataFormat dataFormatFromPath(std::string_view path) {
  for (std::string_view suffix : compressionExtensions) {
    if (path.ends_with(suffix)) {
      path.remove_suffix(suffix.size());
      break;
    }
  }
  return pathExtension(path) == ".jsonl" ? DataFormat::Jsonl : DataFormat::Tsv;
}

DataFormat getDataFormat(const SmartSourceSpec& source) {
  struct Visitor {
    DataFormat operator()(const Stdin&) const { return DataFormat::Tsv; }
    DataFormat operator()(const FilePathSpec& file) const { return dataFormatFromPath(file.path); }
    DataFormat operator()(const Http& address) const { return dataFormatFromPath(address.url); }
    DataFormat operator()(const Https& address) const { return dataFormatFromPath(address.url); }
    DataFormat operator()(const GitSpec&) const {
      throw std::logic_error("getDataFormat: a git source is never produced");
    }
    DataFormat operator()(const NoSource&) const { return DataFormat::Tsv; }
  };
  return std::visit(Visitor{}, source);
}

// --- Main evaluation scheme ----------------------------------------------------------

EvaluationScheme mainEvaluationScheme(const VantuSpecification& specification) {
  if (specification.metrics.empty()) throw std::runtime_error("no metric given");
  return specification.metrics.at(0);
}

Metric mainMetric(const VantuSpecification& specification) {
  return mainEvaluationScheme(specification).metric();
}

// --- Evaluation scheme applied to a data source --------------------------------------

namespace {

std::vector<std::string> featureFilterTexts(const EvaluationScheme& scheme) {
  std::vector<std::string> texts;
  for (const PreprocessingOperation& operation : scheme.operations()) {
    if (const auto* filter = std::get_if<FeatureFilter>(&operation)) texts.push_back(filter->feature);
  }
  return texts;
}

}  // namespace

bool hasFeatureFilter(const EvaluationScheme& scheme) { return !featureFilterTexts(scheme).empty(); }

Filter filterForScheme(const std::optional<TabularHeader>& inHeader, const EvaluationScheme& scheme) {
  return filterFromFeatureFilterTexts(inHeader, featureFilterTexts(scheme));
}

DataSource applySchemeToDataSource(const EvaluationScheme& scheme, const DataSource& dataSource) {
  DataSource result = dataSource;
  ChallengeDataSource& challenge = result.dataSourceChallengeData;
  // A scheme without operations adds no step: that would copy every line read.
  if (!scheme.operations().empty()) {
    challenge.challengeDataSourcePreprocess = [scheme, previous = challenge.challengeDataSourcePreprocess](
                                                  const std::string& text) {
      std::string schemeText = applyEvaluationScheme(scheme, text);
      if (!previous) return schemeText;
      return previous(schemeText);
    };
  }
  challenge.challengeDataSourceFilter = filterForScheme(challenge.challengeDataSourceInHeader, scheme);
  return result;
}

bool isPreprocessable(const Metric& metric) {
  struct Visitor {
    bool operator()(const BLEU&) const { return true; }
    bool operator()(const GLEU&) const { return true; }
    bool operator()(const WER&) const { return true; }
    bool operator()(const CER&) const { return true; }
    bool operator()(const Accuracy&) const { return true; }
    bool operator()(const CharMatch&) const { return true; }
    bool operator()(const TokenAccuracy&) const { return true; }
    bool operator()(const SegmentAccuracy&) const { return true; }
    bool operator()(const MultiLabelFMeasure&) const { return true; }
    bool operator()(const ProbabilisticMultiLabelFMeasure&) const { return true; }
    bool operator()(const ProbabilisticSoftFMeasure&) const { return true; }
    bool operator()(const Mean& mean) const { return isPreprocessable(*mean.innerMetric); }
    bool operator()(const RMSE&) const { return false; }
    bool operator()(const MSE&) const { return false; }
    bool operator()(const Pearson&) const { return false; }
    bool operator()(const Spearman&) const { return false; }
    bool operator()(const ClippEU&) const { return false; }
    bool operator()(const FMeasure&) const { return false; }
    bool operator()(const MacroFMeasure&) const { return false; }
    bool operator()(const NMI&) const { return false; }
    bool operator()(const LogLossHashed&) const { return false; }
    bool operator()(const MAP&) const { return false; }
    bool operator()(const LogLoss&) const { return false; }
    bool operator()(const Likelihood&) const { return false; }
    bool operator()(const BIOF1&) const { return false; }
    bool operator()(const BIOF1Labels&) const { return false; }
    bool operator()(const LikelihoodHashed&) const { return false; }
    bool operator()(const MAE&) const { return false; }
    bool operator()(const SMAPE&) const { return false; }
    bool operator()(const MultiLabelLogLoss&) const { return false; }
    bool operator()(const MultiLabelLikelihood&) const { return false; }
    bool operator()(const SoftFMeasure&) const { return false; }
    bool operator()(const Soft2DFMeasure&) const { return false; }
    bool operator()(const FLCFMeasure&) const { return false; }
  };
  return std::visit(Visitor{}, static_cast<const Metric::variant&>(metric));
}

// --- Lines of the input, expected and output sources in step ------------------------

namespace {

// `Got` of every line of a line source, then one `Done`.
class LineItems {
 public:
  explicit LineItems(LineStreamFactory open) : open_(std::move(open)) {}

  SourceItem<std::string> next() {
    if (!lines_) lines_ = open_();
    if (std::optional<std::string> line = lines_->nextLine()) return Got<std::string>{std::move(*line)};
    lines_.reset();
    return Done{};
  }

 private:
  LineStreamFactory open_;
  support::LineStreamPtr lines_;
};

bool isDone(const SourceItem<std::string>& item) { return std::holds_alternative<Done>(item); }

SourceItem<ItemTarget> rawTargetOf(const SourceItem<std::string>& item) {
  return Got<ItemTarget>{RawItemTarget{std::get<Got<std::string>>(item).item}};
}

class FilteredLineRecords final : public RawLineRecordStream {
 public:
  FilteredLineRecords(Filter filter, const LineSource& input, const LineSource& expected,
                      const LineSource& output)
      : filter_(std::move(filter)), input_(input.lineStream), expected_(expected.lineStream),
        output_(output.lineStream) {}

  std::optional<RawLineRecord> next() override {
    while (!ended_) {
      RawLineRecord record;
      record.input = input_.next();
      record.expected = expected_.next();
      record.output = output_.next();
      if (isDone(record.input) || isDone(record.expected) || isDone(record.output)) {
        ended_ = true;
        return record;
      }
      const TargetRecord probe{rawTargetOf(record.input), rawTargetOf(record.expected),
                               rawTargetOf(record.output)};
      if (passesFilter(filter_, probe)) return record;
    }
    return std::nullopt;
  }

 private:
  Filter filter_;
  LineItems input_;
  LineItems expected_;
  LineItems output_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<RawLineRecordStream> itemsFromLineSource(const Filter& filter, const LineSource& input,
                                                         const LineSource& expected,
                                                         const LineSource& output) {
  return std::make_unique<FilteredLineRecords>(filter, input, expected, output);
}

// --- Item count and single-run value -------------------------------------------------

MetricValue metricOutputValue(const MetricOutput& output) {
  if (const auto* run = std::get_if<SimpleRun>(&output.metricOutputResult)) return run->value;
  throw std::logic_error("metricOutputValue: a bootstrap result has no single value");
}

}  // namespace vantu
