#include "vantu/line_by_line/diff.hpp"

#include <iostream>

#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/line_by_line/changed_pairs.hpp"
#include "vantu/line_by_line/line_by_line.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/scoring/second_output.hpp"

namespace vantu {

void runDiff(ResultOrdering ordering, const std::optional<std::string>& featureFilter, const std::string& otherOut,
             const VantuSpecification& specification, const BlackBoxDebuggingOptions&) {
  refuseFeatureFilter(featureFilter);
  specificationInputHeader(specification);
  loadSecondOutput(ordering, otherOut, specification,
                   [](const std::optional<References>&, support::StreamPtr<RecordPairView> pairs) {
                     const support::StreamPtr<RecordPairView> changed = keepChangedPairs(std::move(pairs));
                     writeRows(*changed, appendDiffRow, std::cout);
                   });
}

}  // namespace vantu
