/*
 * Checks that mainEvaluationScheme and mainMetric both answer from the first scheme of a
 * specification, and that both fail with the same message when it has none.
 */
#include "vantu/inputs/options.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

EvaluationScheme scheme(Metric metric, std::vector<PreprocessingOperation> operations = {}) {
  return EvaluationScheme(std::move(metric), std::move(operations));
}

TEST(MainEvaluationScheme, IsTheFirstSchemeWithItsOperations) {
  VantuSpecification specification;
  // The second scheme has another metric and no operations, so picking it by mistake would show in
  // both comparisons.
  specification.metrics = EvaluationSchemes({scheme(BLEU{}, {LowerCasing{}}), scheme(WER{})});
  EvaluationScheme main = mainEvaluationScheme(specification);
  EXPECT_EQ(main.metric(), Metric(BLEU{}));
  EXPECT_EQ(main.operations(), (std::vector<PreprocessingOperation>{LowerCasing{}}));
  EXPECT_EQ(mainMetric(specification), Metric(BLEU{}));

  // Left as constructed, with no metrics set, which is the state that must raise the error.
  VantuSpecification none;
  for (const auto& ask : std::vector<std::function<void()>>{[&none] { mainEvaluationScheme(none); },
                                                            [&none] { mainMetric(none); }}) {
    try {
      ask();
      FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "no metric given");
    }
  }
}

}  // namespace
}  // namespace vantu
