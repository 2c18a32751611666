/*
 * Prints one row for each record pair in which the output and the score both changed. The rows are
 * made inside the callback given to loadSecondOutput, where writeRows pulls the pairs through the
 * change selection and then the feature filter.
 */
#include "vantu/line_by_line/diff.hpp"

#include <iostream>

#include "vantu/features/feature_filter.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/line_by_line/changed_pairs.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/scoring/second_output.hpp"

namespace vantu {

void runDiff(ResultOrdering ordering, const std::optional<std::string>& featureFilter, const std::string& otherOut,
             const VantuSpecification& specification, const BlackBoxDebuggingOptions& options) {
  // Read ahead of loadSecondOutput so that a header failure comes first; the callback moves the
  // header away, so it can serve one call only.
  std::optional<TabularHeader> inputHeader = specificationInputHeader(specification);
  loadSecondOutput(ordering, otherOut, specification,
                   [&](const std::optional<References>&, support::StreamPtr<RecordPairView> pairs) {
                     const FactorExtraction extraction{specification.tokenizer, options, nullptr,
                                                       std::move(inputHeader)};
                     const support::StreamPtr<RecordPairView> shown = filterPairsByFeature(
                         featureFilter, extraction, keepChangedPairs(std::move(pairs)), specification.threads);
                     writeRows(*shown, appendDiffRow, std::cout);
                   });
}

}  // namespace vantu
