#pragma once

// The records of one run's configuration: what the command line (with the words of a
// challenge's config.txt put first) yields. Plain values, built once and copied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gmpxx.h>

#include "text/tokenizer.hpp"
#include "vantu/results.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/inputs/selector.hpp"

namespace vantu {

// The name of a challenge's argument file, and the defaults of the specification.
inline constexpr std::string_view configFileName = "config.txt";
inline constexpr std::string_view defaultOutDirectory = ".";
inline constexpr std::string_view defaultTestName = "test-A";
inline constexpr std::string_view defaultOutFile = "out.tsv";
inline constexpr std::string_view defaultExpectedFile = "expected.tsv";
inline constexpr std::string_view defaultInputFile = "in.tsv";

// The values of the three metric options, in the order given (the words of config.txt
// first).
struct MetricOptionValues {
  std::vector<std::string> metric;            // --metric texts, each with its "{a,b}" groups
  std::optional<EvaluationScheme> altMetric;  // --alt-metric, replaces the --metric list
  std::vector<std::string> selectMetric;      // --select-metric names
};

// The evaluation schemes of a run. Built from the metric options, the list is assembled
// only when it is first needed, so a command that never looks at it never meets an
// unreadable --metric text (NoParse), a "{" without its "}" (UnclosedBraceError) or a
// --select-metric name that no scheme bears (MetricNotFound). Copies share what has
// been read.
class EvaluationSchemes {
 public:
  EvaluationSchemes();  // no scheme
  explicit EvaluationSchemes(std::vector<EvaluationScheme> schemes);
  explicit EvaluationSchemes(MetricOptionValues values);

  // The number of schemes: one per selected name when names were given, else one for
  // --alt-metric, else one per expansion of the --metric texts (which it expands).
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Scheme i; reads only what finding it needs.
  const EvaluationScheme& at(std::size_t i) const;
  // All schemes, in order.
  std::vector<EvaluationScheme> all() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// What is evaluated and where the data lie.
struct VantuSpecification {
  // Directory whose test subdirectory holds the outputs to evaluate.
  std::string outDirectory{defaultOutDirectory};
  // Directory whose test subdirectory holds the expected results; when absent,
  // `outDirectory` serves.
  std::optional<std::string> expectedDirectory;
  std::string testName{defaultTestName};
  // JSON path of the item inside each JSON-lines line.
  std::optional<Selector> selector;
  std::string outFile{defaultOutFile};
  // Further outputs, one per use of --alt-out-file; absent (not empty) when not given.
  std::optional<std::vector<std::string>> altOutFiles;
  std::string expectedFile{defaultExpectedFile};
  std::string inputFile{defaultInputFile};
  // The evaluation schemes, evaluated in list order.
  EvaluationSchemes metrics;
  FormattingOptions formattingOptions;
  std::optional<Tokenizer> tokenizer;
  // The three settings read only by submission to the platform.
  std::optional<std::string> brinocHost;
  std::optional<std::string> token;
  std::optional<std::string> brinocGitAnnexRemote;
  // References file of the line-by-line modes.
  std::optional<std::string> references;
  // Number of bootstrap samples; absent means one evaluation on the whole test set.
  std::optional<std::int64_t> bootstrapSamples;
  // One-line TSV files naming the fields of input files / of output and expected files.
  std::optional<std::string> inHeader;
  std::optional<std::string> outHeader;
  // Line-by-line and similar modes show the preprocessed texts, not only use them.
  bool showPreprocessed = false;
  // The threads the stages of the run work on, the calling thread included: no
  // option, decided once by the command line for the run.
  unsigned threads = 1;
};

// The first scheme of the specification; throws std::runtime_error "no metric given"
// when there is none.
EvaluationScheme mainEvaluationScheme(const VantuSpecification& specification);
// The metric of the main evaluation scheme; the same failure.
Metric mainMetric(const VantuSpecification& specification);

// The model types that --train knows.
enum class ModelType { SimpleMixEnsemble };

// The commands other than plain evaluation.
namespace special {
struct Init {};
struct LineByLine {};
struct WorstFeatures {};
struct Diff {
  std::string otherOut;
};
struct MostWorseningFeatures {
  std::string otherOut;
};
struct PrintVersion {};
struct JustTokenize {};
struct Submit {};
struct Validate {};
struct ListMetrics {};
struct OracleItemBased {};
struct TrainModel {
  ModelType modelType;
};
struct Infer {
  std::string modelPath;
};
}  // namespace special

using SpecialCommand =
    std::variant<special::Init, special::LineByLine, special::WorstFeatures, special::Diff,
                 special::MostWorseningFeatures, special::PrintVersion, special::JustTokenize,
                 special::Submit, special::Validate, special::ListMetrics,
                 special::OracleItemBased, special::TrainModel, special::Infer>;

// The order of the rows of the line-by-line and diff reports.
enum class ResultOrdering {
  KeepTheOriginalOrder,  // the order of the file
  FirstTheWorst,         // from the worst score to the best
  FirstTheBest,          // from the best score to the worst
};

// The settings of the feature analysis of the worst-features commands.
struct BlackBoxDebuggingOptions {
  mpz_class minFrequency{1};
  bool wordShapes = false;
  bool bigrams = false;
  bool cartesian = false;
  std::optional<mpz_class> minCartesianFrequency;
  bool numericalFeatures = false;
};

// Everything the command line yields.
struct VantuOptions {
  std::optional<SpecialCommand> specialCommand;  // absent: plain evaluation
  ResultOrdering resultOrdering = ResultOrdering::KeepTheOriginalOrder;
  // In line-by-line or diff mode, show only items with this feature.
  std::optional<std::string> featureFilter;
  VantuSpecification specification;
  BlackBoxDebuggingOptions blackBoxDebuggingOptions;
  // PNG file for the calibration graph.
  std::optional<std::string> plotGraph;
  // Mark the worst features in line-by-line mode.
  bool markWorstFeatures = false;
};

}  // namespace vantu
