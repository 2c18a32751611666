#include "vantu/report/line_chart.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/chart_images.hpp"

namespace vantu {
namespace {

using testing::TempDir;
using testing::drawnLine;
using testing::expectChartPng;
using testing::legendSampleOnly;
using testing::pixelsOfColour;

TEST(WriteLineChartPng, EmptySeriesKeepsItsLegendEntryAndDrawsNoLine) {
  // An output without obtained entities gives a calibration line without points.
  const TempDir dir;
  writeLineChartPng({"t", {{"Perfect", {{0.0, 0.0}, {1.0, 1.0}}}, {"empty.tsv", {}}}}, dir.file("g.png"));
  expectChartPng(dir.file("g.png"));
  EXPECT_GT(pixelsOfColour(dir.file("g.png"), defaultLineColours[0]), drawnLine);
  const int second = pixelsOfColour(dir.file("g.png"), defaultLineColours[1]);
  EXPECT_GT(second, 0);
  EXPECT_LT(second, legendSampleOnly);
}

TEST(WriteLineChartPng, AwkwardDataStillRenders) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    LineChart chart;
  } cases[] = {
      {"no lines at all", {"t", {}}},
      {"a single point", {"t", {{"one", {{0.5, 0.5}}}}}},
      {"non-finite points break the line", {"t", {{"gaps", {{0.1, nan}, {0.2, 0.3}, {inf, 0.4}, {0.5, 0.5}}}}}},
      {"huge and tiny values", {"t", {{"wide", {{-1e300, 1e-300}, {1e300, 2e-300}}}}}},
      {"bad UTF-8 and long labels",
       {std::string(300, 'T') + "\xff", {{std::string("a\xc3(b") + std::string(500, 'x'), {{0.0, 1.0}}}}}},
      {"more lines than the legend holds",
       {"t", std::vector<ChartLine>(200, ChartLine{"a/rather/long/path/to/out-file.tsv", {{0.0, 0.0}, {1.0, 1.0}}})}},
  };
  const TempDir dir;
  for (const auto& c : cases) {
    EXPECT_NO_THROW(writeLineChartPng(c.chart, dir.file("chart.png"))) << c.name;
    expectChartPng(dir.file("chart.png"));
  }
}

TEST(WriteLineChartPng, ReplacesAnOldFileAndNamesThePathItCannotWrite) {
  const TempDir dir;
  const std::string path = dir.file("g.png");
  std::ofstream(path) << "old contents";
  writeLineChartPng({"t", {}}, path);
  expectChartPng(path);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"g.png"});  // no temporary left

  const std::string missing = dir.file("no-such-dir/g.png");
  try {
    writeLineChartPng({"t", {}}, missing);
    ADD_FAILURE() << "wrote into a missing directory";
  } catch (const GraphFileNotWritten& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write the graph file: `" + missing + "` (No such file or directory)");
  }
}

}  // namespace
}  // namespace vantu
