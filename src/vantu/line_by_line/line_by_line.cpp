/*
 * Prints the score and texts of each item that passes the optional feature filter.
 * runScoredLineStream hands the records and the references to a callback, in which the filter
 * wraps the stream and writeRows drains it.
 */
#include "vantu/line_by_line/line_by_line.hpp"

#include <iostream>

#include "vantu/features/feature_filter.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/scoring/scored_line_stream.hpp"

namespace vantu {

void runLineByLine(ResultOrdering ordering, const std::optional<std::string>& featureFilter,
                   const VantuSpecification& specification, const BlackBoxDebuggingOptions& options) {
  std::optional<TabularHeader> inputHeader = specificationInputHeader(specification);
  runScoredLineStream(ordering, specification,
                      [&](const std::optional<References>& references, support::StreamPtr<LineRecordView> records) {
                        // The extraction points into `references`, or holds null when there are
                        // none, so it must not outlive the callback. The header is moved in, which
                        // allows for one call.
                        const FactorExtraction extraction{specification.tokenizer, options,
                                                          references ? &*references : nullptr, std::move(inputHeader)};
                        const support::StreamPtr<LineRecordView> shown =
                            filterItemsByFeature(featureFilter, extraction, std::move(records), specification.threads);
                        writeRows(*shown, appendPlainRow, std::cout);
                      });
}

}  // namespace vantu
