#include "vantu/line_by_line/line_by_line.hpp"

#include <iostream>
#include <stdexcept>

#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/scoring/scored_line_stream.hpp"

namespace vantu {

void refuseFeatureFilter(const std::optional<std::string>& featureFilter) {
  if (featureFilter) throw std::runtime_error("--filter is not available yet");
}

void runLineByLine(ResultOrdering ordering, const std::optional<std::string>& featureFilter,
                   const VantuSpecification& specification, const BlackBoxDebuggingOptions&) {
  refuseFeatureFilter(featureFilter);
  specificationInputHeader(specification);
  runScoredLineStream(ordering, specification,
                      [](const std::optional<References>&, support::StreamPtr<LineRecordView> records) {
                        writeRows(*records, appendPlainRow, std::cout);
                      });
}

}  // namespace vantu
