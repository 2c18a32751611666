#pragma once

// The driver of the line-by-line commands (plain and marked rows, worst features): the
// optional references, then the scored items of the specification's single output,
// ordered, handed to the command's consumer.

#include <optional>
#include <utility>

#include "support/stream.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/metrics/evaluation_scheme.hpp"
#include "vantu/scoring/line_records.hpp"
#include "vantu/scoring/references_file.hpp"

namespace vantu {

// The one data source of the specification, with the input file always resolved (a
// missing one is NoInputFile whatever the metric); any other number of outputs is
// UnexpectedMultipleOutputs. The errors of the data-source collection come first.
DataSource collectSingleDataSource(const VantuSpecification& specification);

// The single data source prepared for the main (first) evaluation scheme: its
// operations before the data source's preprocessing, its feature filter. "no metric
// given" without a scheme.
struct SchemedDataSource {
  EvaluationScheme scheme;
  DataSource dataSource;
};
SchemedDataSource schemedSingleDataSource(const VantuSpecification& specification);

struct ScoredLines {
  // Present exactly when the specification names a references file.
  std::optional<References> references;
  // The scored items of the single data source in the order asked for.
  support::StreamPtr<LineRecordView> records;
};

// In this order: the references file read whole (before anything else, so its errors
// come first), the single data source resolved and prepared for the main scheme, then the
// scored items of its main metric through the row ordering. Only the references file is
// read here; the data are read as the records are pulled.
ScoredLines openScoredLines(ResultOrdering ordering, const VantuSpecification& specification);

// Runs consumer(references, records) on the lines of openScoredLines and returns its
// result; every file is released when the consumer is done with the records.
template <typename Consumer>
decltype(auto) runScoredLineStream(ResultOrdering ordering, const VantuSpecification& specification,
                                   Consumer&& consumer) {
  ScoredLines lines = openScoredLines(ordering, specification);
  return std::forward<Consumer>(consumer)(std::as_const(lines.references), std::move(lines.records));
}

}  // namespace vantu
