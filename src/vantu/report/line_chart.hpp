#pragma once

// A small line-chart renderer over cairo: lines of (x, y) points drawn as an 800 x 600
// PNG image with axes, grid, title and legend.

#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantu {

// A chart file could not be written:
// "Cannot write the graph file: `<path>` (<reason>)".
class GraphFileNotWritten : public std::runtime_error {
 public:
  GraphFileNotWritten(const std::string& path, const std::string& reason);
};

struct ChartLine {
  std::string label;
  // Drawn in this order; points with a coordinate that is not finite break the line.
  std::vector<std::pair<double, double>> points;
};

struct LineChart {
  std::string title;
  std::vector<ChartLine> lines;
};

inline constexpr int chartWidth = 800;
inline constexpr int chartHeight = 600;

struct LineColour {
  double red, green, blue;
};

// The default colour sequence: line k of a chart takes colour k modulo its length.
extern const std::array<LineColour, 10> defaultLineColours;

// Renders the chart at 800 x 600 on a 32-bit ARGB cairo surface: bottom x axis, left and
// right y axes with ticks, labels and grid, ranges fitted to the data, the bold title
// on top and the legend below. Every line is solid, 1.0 wide, with round caps and joins.
// The PNG goes to the file that `path` names, symbolic links followed: a regular file (or
// a path not there yet) is replaced by the complete bytes only once they are written, a
// device or a FIFO is written in place and never replaced. Throws GraphFileNotWritten.
void writeLineChartPng(const LineChart& chart, const std::string& path);

}  // namespace vantu
