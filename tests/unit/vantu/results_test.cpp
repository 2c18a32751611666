/*
 * Checks the text form of metric results and how a single value is taken from them, for simple
 * runs and bootstrap samples.
 */
#include "vantu/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantu {
namespace {

// Small and large numbers take an exponent and keep at least one decimal: 0.05 gives 5.0e-2 and
// 12345678.9 gives 1.23456789e7.
TEST(ShowMetricResult, StandardTexts) {
  struct Case {
    MetricResult result;
    std::string text;
  };
  const std::vector<Case> cases = {
      {SimpleRun{1.0}, "1.0"},
      {SimpleRun{0.05}, "5.0e-2"},
      {SimpleRun{-0.0}, "-0.0"},
      {SimpleRun{std::nan("")}, "NaN"},
      {SimpleRun{-std::numeric_limits<double>::infinity()}, "-Infinity"},
      {SimpleRun{0.5}, "0.5"},
      {BootstrapResampling{{0.25, 1.0, 12345678.9}}, "[0.25,1.0,1.23456789e7]"},
      {BootstrapResampling{{0.5}}, "[0.5]"},
      {BootstrapResampling{{}}, "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(showMetricResult(c.result), c.text);
}

TEST(ShowMetricResult, Companions) {
  EXPECT_EQ(showMetricResultList({SimpleRun{0.5}, BootstrapResampling{{0.1, 0.2}}}), "[0.5,[0.1,0.2]]");
  EXPECT_EQ(showMetricResultList({}), "[]");
  // The last argument is text put directly behind the result.
  EXPECT_EQ(showsMetricResult(11, SimpleRun{2.0}, " rest"), "2.0 rest");
}

// A bootstrap result yields its first sample, not the mean, so 0.1 and 0.2 give 0.1; without
// samples it throws.
TEST(ExtractSimpleRunValue, ValueOrFirstSample) {
  EXPECT_EQ(extractSimpleRunValue(SimpleRun{0.75}), 0.75);
  EXPECT_EQ(extractSimpleRunValue(BootstrapResampling{{0.1, 0.2}}), 0.1);
  EXPECT_THROW(extractSimpleRunValue(BootstrapResampling{{}}), NoBootstrapSamples);
}

TEST(MetricOutputResult, LeavesTheGraphBehind) {
  const MetricOutput output{SimpleRun{0.5}, GraphSeries{{{0.1, 0.2}}}};
  EXPECT_EQ(showMetricResult(metricOutputResult(output)), "0.5");
}

}  // namespace
}  // namespace vantu
