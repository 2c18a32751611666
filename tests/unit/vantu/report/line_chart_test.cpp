/*
 * Renders charts to PNG and checks both the picture and the way the file reaches its path.
 * Pictures are judged by counting pixels of the line colours or by a general check of the PNG. The
 * path tests cover regular files, which are replaced, symbolic links, which stay while their
 * target is written, a FIFO, which is written in place, and paths that must fail with
 * GraphFileNotWritten.
 */
#include "vantu/report/line_chart.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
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
  // The second colour must appear, but with fewer pixels than the legend bound, since the series
  // has no points to join.
  const int second = pixelsOfColour(dir.file("g.png"), defaultLineColours[1]);
  EXPECT_GT(second, 0);
  EXPECT_LT(second, legendSampleOnly);
}

TEST(WriteLineChartPng, AwkwardDataStillRenders) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The byte \xff is never valid in UTF-8, and \xc3 opens a two-byte sequence that the "(" after
  // it does not continue. Labels like these must still render instead of stopping the chart.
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
    // The cases share one file name, so from the second on each chart replaces the one before.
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

std::string fileBytes(const std::string& path) {
  // On a FIFO the open waits for a writer, and the read ends when the writer closes.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteLineChartPng, WritesThroughSymbolicLinksAndLeavesThemLinks) {
  namespace fs = std::filesystem;
  const TempDir dir;
  fs::create_directories(dir.file("elsewhere"));
  std::ofstream(dir.file("elsewhere/chart.png")) << "old contents";
  // Relative targets are resolved from the link's own directory, not the working directory. The
  // third case points at link-0, which the first round creates, so the order of the cases matters.
  const struct {
    const char* name;
    std::string target;  // what the link holds
    std::string file;    // the file that must get the chart
  } cases[] = {
      {"a link to a regular file in another directory", "elsewhere/chart.png", dir.file("elsewhere/chart.png")},
      {"a link to a file not there yet", "elsewhere/new.png", dir.file("elsewhere/new.png")},
      {"a link to a link", "link-0", dir.file("elsewhere/chart.png")},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string link = dir.file("link-" + std::to_string(n++));
    fs::create_symlink(c.target, link);
    writeLineChartPng({"t", {}}, link);
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    // The link must hold the same text as before, not just still be a link.
    EXPECT_EQ(fs::read_symlink(link), c.target) << c.name;
    expectChartPng(c.file);
  }
  // No temporary file stays behind, neither beside the links nor beside their targets.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"elsewhere", "link-0", "link-1", "link-2"}));
  std::vector<std::string> targets;
  for (const auto& entry : fs::directory_iterator(dir.file("elsewhere"))) targets.push_back(entry.path().filename());
  // directory_iterator gives its entries in no fixed order.
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"chart.png", "new.png"}));
}

TEST(WriteLineChartPng, WritesIntoAFifoInPlace) {
  // A special file is written as it is, never replaced: the FIFO (reached directly and
  // through a link) is still a FIFO afterwards, and its reader gets the whole PNG.
  const TempDir dir;
  const std::string fifo = dir.file("chart.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir.file("link"));
  for (const std::string& path : {fifo, dir.file("link")}) {
    // The reader needs its own thread, started before the write: opening a FIFO for writing
    // normally blocks until someone opens it for reading, so doing both in turn on one thread
    // would hang.
    std::future<std::string> read = std::async(std::launch::async, [&fifo] { return fileBytes(fifo); });
    writeLineChartPng({"t", {}}, path);
    const std::string bytes = read.get();
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
    EXPECT_GT(bytes.size(), 1000u) << path;
    struct stat status {};
    // lstat does not follow links, so a link put in place of the FIFO would be noticed.
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << path;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"chart.fifo", "link"}));
}

TEST(WriteLineChartPng, RefusesALoopOfLinksAndADirectory) {
  const TempDir dir;
  // a and b point at each other, so resolving either never reaches a file.
  std::filesystem::create_symlink("b", dir.file("a"));
  std::filesystem::create_symlink("a", dir.file("b"));
  std::filesystem::create_directories(dir.file("d"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {{dir.file("a"), "Too many levels of symbolic links"}, {dir.file("d"), "Is a directory"}};
  for (const auto& c : cases) {
    try {
      writeLineChartPng({"t", {}}, c.path);
      ADD_FAILURE() << "wrote " << c.path;
    } catch (const GraphFileNotWritten& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write the graph file: `" + c.path + "` (" + c.reason + ")");
    }
  }
  // Neither failure may leave a temporary file beside the path or, as the next line checks, inside
  // d.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("d")));
}

}  // namespace
}  // namespace vantu
