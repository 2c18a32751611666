/*
 * Turns a specification into the ordered stream of scored lines: the one data source is collected,
 * the main evaluation scheme is applied to it, and its scored records are put in the requested
 * order, beside any references.
 */
#include "vantu/scoring/scored_line_stream.hpp"

#include <vector>

#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/scoring/orderings.hpp"
#include "vantu/scoring/scored_line_source.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

DataSource collectSingleDataSource(const VantuSpecification& specification) {
  std::vector<DataSource> dataSources = collectDataSources(true, specification);
  // An empty collection raises this exception too, not just two or more sources, so front() below
  // has an element.
  if (dataSources.size() != 1) throw unexpectedMultipleOutputsException();
  return std::move(dataSources.front());
}

SchemedDataSource schemedSingleDataSource(const VantuSpecification& specification) {
  const DataSource dataSource = collectSingleDataSource(specification);
  EvaluationScheme scheme = mainEvaluationScheme(specification);
  // The scheme is applied before it is moved into the result.
  DataSource schemed = applySchemeToDataSource(scheme, dataSource);
  return SchemedDataSource{std::move(scheme), std::move(schemed)};
}

ScoredLines openScoredLines(ResultOrdering ordering, const VantuSpecification& specification) {
  std::optional<References> references;
  // Read before the data sources are collected, so an exception raised here comes ahead of theirs;
  // with no references given, the optional stays empty.
  if (specification.references) references = readReferencesFile(*specification.references);
  const SchemedDataSource prepared = schemedSingleDataSource(specification);
  const Metric& metric = prepared.scheme.metric();
  return ScoredLines{std::move(references),
                     orderLineRecords(ordering, getMetricOrdering(metric),
                                      scoredLineSource(metric, prepared.dataSource, specification.threads),
                                      specification.threads)};
}

}  // namespace vantu
