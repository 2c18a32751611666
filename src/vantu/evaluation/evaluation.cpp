/*
 * Evaluates each output of a specification under each of its schemes and sorts the results by
 * output. One evaluation checks for an empty output, builds the line sources, and then takes the
 * plain road or a bootstrap road. Emptiness is tested in two places: by file size for regular
 * files, and at the first read for FIFOs and devices.
 */
#include "vantu/evaluation/evaluation.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include <sys/stat.h>

#include "support/out_of_memory.hpp"
#include "vantu/evaluation/bootstrap_roads.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// Whether the output is a local file that is no regular file: a FIFO, a device.
bool isSpecialFile(const SmartSourceSpec& output) {
  const auto* file = std::get_if<FilePathSpec>(&output);
  struct stat status {};
  // A path whose status cannot be read counts as not special, so its opening is left to report the
  // problem.
  return file != nullptr && ::stat(file->path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// The lines, with EmptyOutput raised when there is none at all.
class FailingWhenEmpty final : public support::LineStream {
 public:
  explicit FailingWhenEmpty(support::LineStreamPtr lines) : lines_(std::move(lines)) {}

  std::optional<std::string_view> next() override {
    std::optional<std::string_view> line = lines_->next();
    // Only an end at the very first read is an error; after one line has come through, the end is
    // passed on as usual.
    if (!line && first_) throw emptyOutputException();
    first_ = false;
    return line;
  }

 private:
  support::LineStreamPtr lines_;
  bool first_ = true;
};

}  // namespace

void checkOutputNotEmpty(const SmartSourceSpec& output) {
  const auto* file = std::get_if<FilePathSpec>(&output);
  struct stat status {};
  if (file == nullptr || ::stat(file->path.c_str(), &status) != 0) return;
  // The file type is tested as well as the size, since a FIFO can report size 0 and still deliver
  // lines.
  if (S_ISREG(status.st_mode) && status.st_size == 0) throw emptyOutputException();
}

MetricOutput evaluateDataSource(const Metric& metric, std::optional<std::int64_t> bootstrapSamples,
                                const ChallengeDataSource& challenge, const SmartSourceSpec& output, unsigned threads) {
  // Done before the line sources are built, so an empty regular file is reported ahead of other
  // failures.
  checkOutputNotEmpty(output);
  LineSourcesSpecification sources = dataSourceLineSources(DataSource{challenge, output});
  sources.threads = threads;
  // A FIFO or a device has no size to test beforehand: it is found empty by its first read.
  if (isSpecialFile(output)) {
    // The capture takes the old opener out before the assignment replaces it, so the new opener
    // calls the old one and not itself. Each opening gets its own wrapper and with it a fresh
    // first-read test.
    sources.outSource.lineStream = [lines = std::move(sources.outSource.lineStream)] {
      return support::LineStreamPtr(std::make_unique<FailingWhenEmpty>(lines()));
    };
  }
  // A metric without a bootstrap road is evaluated plainly even when samples were asked for; this
  // is not an error.
  if (!bootstrapSamples || !hasBootstrapRoad(metric)) return dispatchMetric(metric, sources);
  checkBootstrapSamples(*bootstrapSamples);
  return support::duringStep("computing " + std::to_string(*bootstrapSamples) + " bootstrap samples", [&] {
    if (const auto* mean = std::get_if<Mean>(&metric)) {
      // std::get cannot fail here: hasBootstrapRoad lets a Mean through only when its inner metric
      // is MultiLabelFMeasure.
      const auto& inner = std::get<MultiLabelFMeasure>(*mean->innerMetric);
      return evaluateMeanMultiLabelWithBootstrap(inner.beta, inner.matchingSpecification, *bootstrapSamples,
                                                 sources);
    }
    return evaluateWithBootstrap(metric, *bootstrapSamples, sources);
  });
}

std::vector<OutputResults> evaluateSpecification(const VantuSpecification& specification) {
  // Checked before the sources are collected, so a bad number is refused even when there is no
  // output to evaluate.
  if (specification.bootstrapSamples) checkBootstrapSamples(*specification.bootstrapSamples);
  const std::vector<DataSource> dataSources = collectDataSources(false, specification);
  std::vector<OutputResults> results;
  results.reserve(dataSources.size());
  // With 2 outputs and 3 schemes this makes 6 evaluations and returns 2 results of 3 metric
  // outputs each.
  for (const DataSource& dataSource : dataSources) {
    std::vector<MetricOutput> outputs;
    for (std::size_t i = 0; i < specification.metrics.size(); ++i) {
      const EvaluationScheme& scheme = specification.metrics.at(i);
      // Each scheme is applied to the unchanged data source, so the preprocessing of one scheme
      // does not reach the next.
      const DataSource schemed = applySchemeToDataSource(scheme, dataSource);
      outputs.push_back(evaluateDataSource(evaluationSchemeMetric(scheme), specification.bootstrapSamples,
                                           schemed.dataSourceChallengeData, schemed.dataSourceOut,
                                           specification.threads));
    }
    // The result keeps the source as collected, not the one a scheme was applied to.
    results.emplace_back(dataSource.dataSourceOut, std::move(outputs));
  }
  // Outputs that compare equal keep the order in which they were collected.
  std::stable_sort(results.begin(), results.end(), [](const OutputResults& a, const OutputResults& b) {
    return compareOutputsNaturally(a, b) < 0;
  });
  return results;
}

}  // namespace vantu
