#include "vantu/report/calibration_plot.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Fontconfig, which cairo's text calls use to find the font, keeps a few allocations for
// the life of the process that it never frees; they are not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace vantu {
namespace {

namespace fs = std::filesystem;

// A fresh empty directory for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            (std::string("calibration_plot_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
};

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The IHDR of a PNG file; fails the test when the file does not start like one.
PngHeader readPngHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  PngHeader header;
  EXPECT_GE(bytes.size(), 33u) << path;
  if (bytes.size() < 33) return header;
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
  EXPECT_EQ(bytes.substr(12, 4), "IHDR") << path;
  header.width = bigEndian32(bytes, 16);
  header.height = bigEndian32(bytes, 20);
  header.bitDepth = static_cast<unsigned char>(bytes[24]);
  header.colourType = static_cast<unsigned char>(bytes[25]);
  return header;
}

void expectChartPng(const std::string& path) {
  ASSERT_TRUE(fs::exists(path)) << path;
  const PngHeader header = readPngHeader(path);
  EXPECT_EQ(header.width, 800u);
  EXPECT_EQ(header.height, 600u);
  EXPECT_EQ(header.bitDepth, 8);
  // Truecolour; cairo leaves the alpha channel out of an ARGB32 surface that is wholly opaque.
  EXPECT_TRUE(header.colourType == 2 || header.colourType == 6) << header.colourType;
}

// The number of pixels that look like the colour drawn over white with a coverage of at
// least one half (an anti-aliased line of that colour).
int pixelsOfColour(const std::string& path, const LineColour& colour) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
      cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
  EXPECT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  const unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  const double wanted[3] = {colour.red, colour.green, colour.blue};
  int count = 0;
  for (int y = 0; y < cairo_image_surface_get_height(image.get()); ++y) {
    for (int x = 0; x < cairo_image_surface_get_width(image.get()); ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + x * 4, 4);
      const double got[3] = {((pixel >> 16) & 0xff) / 255.0, ((pixel >> 8) & 0xff) / 255.0, (pixel & 0xff) / 255.0};
      double lowest = 2.0, highest = -1.0;
      for (int c = 0; c < 3; ++c) {
        if (1.0 - wanted[c] < 0.2) continue;  // a channel near white says nothing of coverage
        const double coverage = (1.0 - got[c]) / (1.0 - wanted[c]);
        lowest = std::min(lowest, coverage);
        highest = std::max(highest, coverage);
      }
      if (lowest >= 0.5 && highest - lowest < 0.1) ++count;
    }
  }
  return count;
}

// Line k's colour; a whole line across the plot gives far more pixels than its legend
// sample alone.
constexpr int legendSampleOnly = 60;
constexpr int drawnLine = 250;

const Metric probabilisticSoftF{ProbabilisticSoftFMeasure{1.0}};

MetricOutput withGraph(std::vector<std::pair<double, double>> points) {
  return MetricOutput{SimpleRun{0.5}, GraphSeries{std::move(points)}};
}
MetricOutput withoutGraph() { return MetricOutput{SimpleRun{0.25}, std::nullopt}; }

// A plausible smoothed calibration curve, under the diagonal.
std::vector<std::pair<double, double>> curve(double slope) {
  std::vector<std::pair<double, double>> points;
  for (int i = 5; i <= 95; ++i) points.emplace_back(i * 0.01, std::min(1.0, slope * i * i * 0.0001));
  return points;
}

TEST(GraphFileName, NumberGoesBeforeTheExtensionOfTheLastComponent) {
  const struct {
    const char* path;
    std::size_t number;
    const char* expected;
  } cases[] = {
      {"calib.png", 0, "calib.png"},      {"calib.png", 1, "calib-1.png"},
      {"calib.png", 12, "calib-12.png"},  {"calib", 1, "calib-1"},
      {"run.tar.png", 1, "run.tar-1.png"}, {"plots/g.png", 1, "plots/g-1.png"},
      {"a.b/g", 1, "a.b/g-1"},            {"a.b/g", 0, "a.b/g"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphFileName(c.path, c.number), c.expected) << c.path << " " << c.number;
  }
}

TEST(CalibrationChart, DiagonalFirstThenOneLinePerOutputWithAGraph) {
  const std::vector<OutputResults> results = {
      {FilePathSpec{"test-A/out.tsv"}, {withoutGraph(), withGraph({{0.2, 0.1}, {0.8, 0.9}})}},
      {Stdin{}, {withoutGraph(), withoutGraph()}},
      {Https{"https://example.org/out.tsv"}, {withoutGraph(), withGraph({})}},
  };
  EXPECT_TRUE(schemeGraphLines(results, 0).empty());

  const LineChart chart =
      calibrationChart(EvaluationScheme(probabilisticSoftF, {}), schemeGraphLines(results, 1));
  EXPECT_EQ(chart.title, "Vantu Graph / Calibration / Loess / Probabilistic-Soft-F1.0");
  ASSERT_EQ(chart.lines.size(), 3u);
  EXPECT_EQ(chart.lines[0].label, "Perfect");
  EXPECT_EQ(chart.lines[0].points, (std::vector<std::pair<double, double>>{{0.0, 0.0}, {1.0, 1.0}}));
  EXPECT_EQ(chart.lines[1].label, "test-A/out.tsv");
  EXPECT_EQ(chart.lines[1].points, (std::vector<std::pair<double, double>>{{0.2, 0.1}, {0.8, 0.9}}));
  EXPECT_EQ(chart.lines[2].label, "https://example.org/out.tsv");
  EXPECT_TRUE(chart.lines[2].points.empty());

  const LineChart withOperations =
      calibrationChart(readsEvaluationScheme("Probabilistic-Soft-F2.0:l").scheme, {});
  EXPECT_EQ(withOperations.title, "Vantu Graph / Calibration / Loess / Probabilistic-Soft-F2.0:l");
}

TEST(CalibrationChart, OtherMetricsHaveNoChart) {
  for (const Metric& metric : {Metric{ProbabilisticMultiLabelFMeasure{1.0}}, Metric{RMSE{}}}) {
    try {
      calibrationChart(EvaluationScheme(metric, {}), {});
      ADD_FAILURE() << showMetric(metric) << " gave a chart";
    } catch (const NoGraphForMetric& e) {
      EXPECT_STREQ(e.what(), "No graph for this metric!");
    }
  }
}

TEST(PlotCalibrationGraphs, OneFilePerSchemeWithGraphsNumberedInOrder) {
  const TempDir dir;
  const std::vector<EvaluationScheme> schemes = {
      EvaluationScheme(Metric{RMSE{}}, {}),
      EvaluationScheme(probabilisticSoftF, {}),
      EvaluationScheme(Metric{FMeasure{1.0}}, {}),
      EvaluationScheme(Metric{ProbabilisticSoftFMeasure{2.0}}, {}),
  };
  const std::vector<OutputResults> results = {
      {FilePathSpec{"out-a.tsv"}, {withoutGraph(), withGraph(curve(1.0)), withoutGraph(), withGraph(curve(1.0))}},
      {FilePathSpec{"out-b.tsv"}, {withoutGraph(), withGraph(curve(2.0)), withoutGraph(), withoutGraph()}},
  };
  plotCalibrationGraphs(dir.file("calib.png"), schemes, results);

  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"calib-1.png", "calib.png"}));
  expectChartPng(dir.file("calib.png"));
  expectChartPng(dir.file("calib-1.png"));
  // The first chart has the diagonal and two outputs; the second starts its colours
  // afresh, so its one output takes the second colour and nothing takes the third.
  EXPECT_GT(pixelsOfColour(dir.file("calib.png"), defaultLineColours[0]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib.png"), defaultLineColours[1]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib.png"), defaultLineColours[2]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib-1.png"), defaultLineColours[0]), drawnLine);
  EXPECT_GT(pixelsOfColour(dir.file("calib-1.png"), defaultLineColours[1]), drawnLine);
  EXPECT_EQ(pixelsOfColour(dir.file("calib-1.png"), defaultLineColours[2]), 0);
}

TEST(PlotCalibrationGraphs, SchemeOfAnotherMetricWithAGraphStopsTheRun) {
  const EvaluationScheme soft(probabilisticSoftF, {});
  const EvaluationScheme multiLabel(Metric{ProbabilisticMultiLabelFMeasure{1.0}}, {});
  const std::vector<OutputResults> results = {
      {FilePathSpec{"out.tsv"}, {withGraph(curve(1.0)), withGraph(curve(1.0))}},
  };
  const struct {
    const char* name;
    std::vector<EvaluationScheme> schemes;
    std::vector<std::string> filesLeft;
  } cases[] = {
      {"soft first: its chart stays", {soft, multiLabel}, {"calib.png"}},
      {"multi-label first: nothing written", {multiLabel, soft}, {}},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    EXPECT_THROW(plotCalibrationGraphs(dir.file("calib.png"), c.schemes, results), NoGraphForMetric) << c.name;
    EXPECT_EQ(dir.entries(), c.filesLeft) << c.name;
  }
}

TEST(PlotCalibrationGraphs, UnreadableMetricOfASchemeWithoutGraphsIsNeverRead) {
  const TempDir dir;
  const std::vector<EvaluationScheme> schemes = {EvaluationScheme::deferred("no-such-metric", {}),
                                                 EvaluationScheme(probabilisticSoftF, {})};
  const std::vector<OutputResults> results = {{Stdin{}, {withoutGraph(), withGraph(curve(1.0))}}};
  EXPECT_NO_THROW(plotCalibrationGraphs(dir.file("g.png"), schemes, results));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"g.png"});
}

TEST(PlotCalibrationGraphs, NoGraphAnywhereWritesNothing) {
  const TempDir dir;
  const std::vector<OutputResults> results = {{Stdin{}, {withoutGraph()}}};
  plotCalibrationGraphs(dir.file("g.png"), {EvaluationScheme(probabilisticSoftF, {})}, results);
  EXPECT_TRUE(dir.entries().empty());
}

TEST(WriteLineChartPng, EmptySeriesKeepsItsLegendEntryAndDrawsNoLine) {
  // An output without obtained entities reads as a graph without points.
  const TempDir dir;
  const std::vector<OutputResults> results = {{FilePathSpec{"empty.tsv"}, {withGraph({})}}};
  plotCalibrationGraphs(dir.file("g.png"), {EvaluationScheme(probabilisticSoftF, {})}, results);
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
