#include "vantu/report/line_chart.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "support/cairo_library.hpp"
#include "support/file_output.hpp"
#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace vantu {

GraphFileNotWritten::GraphFileNotWritten(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot write the graph file: `" + path + "` (" + reason + ")") {}

const std::array<LineColour, 10> defaultLineColours = {{
    {0.122, 0.467, 0.706},  // blue
    {1.000, 0.498, 0.055},  // orange
    {0.173, 0.627, 0.173},  // green
    {0.839, 0.153, 0.157},  // red
    {0.580, 0.404, 0.741},  // purple
    {0.549, 0.337, 0.294},  // brown
    {0.890, 0.467, 0.761},  // pink
    {0.498, 0.498, 0.498},  // grey
    {0.737, 0.741, 0.133},  // olive
    {0.090, 0.745, 0.812},  // cyan
}};

namespace {

// --- Layout constants (pixels) ---------------------------------------------------------

constexpr double margin = 10.0;
constexpr double titleFontSize = 15.0;
constexpr double labelFontSize = 11.0;
constexpr double tickLength = 5.0;
constexpr double labelGap = 3.0;
constexpr double legendSampleLength = 24.0;
constexpr double legendSampleGap = 6.0;
constexpr double legendEntrySpacing = 18.0;
constexpr double legendPadding = 6.0;
constexpr double legendRowHeight = 18.0;
constexpr std::size_t legendMaxRows = 8;
constexpr int targetTickIntervals = 10;
constexpr const char* fontFamily = "DejaVu Sans";

// --- cairo handles -----------------------------------------------------------------------

// cairo is loaded on the first chart of a run.
const support::CairoLibrary& cairo() { return support::cairoLibrary(); }

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo().surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo().destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// --- Axis ranges and ticks -------------------------------------------------------------

struct Tick {
  double value;
  std::string label;
};

struct Axis {
  double low;
  double high;
  std::vector<Tick> ticks;
};

// The text of the integer `scaled` times 10^exponent, without rounding: "0.3", "1.0",
// "20", "-0.05".
std::string decimalText(std::int64_t scaled, int exponent) {
  const bool negative = scaled < 0;
  std::string digits = std::to_string(negative ? -scaled : scaled);
  if (exponent >= 0) {
    if (scaled != 0) digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const std::size_t fractional = static_cast<std::size_t>(-exponent);
    if (digits.size() <= fractional) digits.insert(0, fractional + 1 - digits.size(), '0');
    digits.insert(digits.size() - fractional, ".");
  }
  return negative ? "-" + digits : digits;
}

// Only the two ends, as written by showDouble; for ranges that no round step fits.
Axis endsOnlyAxis(double low, double high) {
  return Axis{low, high, {{low, support::showDouble(low)}, {high, support::showDouble(high)}}};
}

// A range covering [low, high] (finite, low <= high) cut by a round step (1, 2 or 5
// times a power of ten) into about ten intervals, its ends on ticks. Labels are plain
// decimals ("0.3", "20"), or showDouble texts ("2.0e12") for very large or small steps.
Axis fittedAxis(double low, double high) {
  if (low == high) {
    const double pad = low == 0.0 ? 0.5 : std::abs(low) * 0.05;
    low -= pad;
    high += pad;
  }
  const double rawStep = (high - low) / targetTickIntervals;
  if (!std::isfinite(rawStep) || rawStep <= 0.0) return endsOnlyAxis(low, high);
  int exponent = static_cast<int>(std::floor(std::log10(rawStep)));
  const double fraction = rawStep / std::pow(10.0, exponent);
  constexpr double slack = 1e-9;
  std::int64_t mantissa = 1;
  if (fraction <= 1.0 + slack) {
    mantissa = 1;
  } else if (fraction <= 2.0 + slack) {
    mantissa = 2;
  } else if (fraction <= 5.0 + slack) {
    mantissa = 5;
  } else {
    ++exponent;
  }
  const double power = std::pow(10.0, std::abs(exponent));
  const double step = exponent >= 0 ? mantissa * power : mantissa / power;
  if (!std::isfinite(step) || step <= 0.0) return endsOnlyAxis(low, high);

  const double first = std::floor(low / step + slack);
  const double last = std::ceil(high / step - slack);
  constexpr double largestExactIndex = 1e15;
  if (!(std::abs(first) < largestExactIndex && std::abs(last) < largestExactIndex) || last - first > 1000) {
    return endsOnlyAxis(low, high);
  }
  Axis axis{low, high, {}};
  for (auto index = static_cast<std::int64_t>(first); index <= static_cast<std::int64_t>(last); ++index) {
    const std::int64_t scaled = index * mantissa;
    const double value = exponent >= 0 ? static_cast<double>(scaled) * power : static_cast<double>(scaled) / power;
    const bool plainDecimal = std::abs(exponent) <= 6;
    axis.ticks.push_back({value, plainDecimal ? decimalText(scaled, exponent) : support::showDouble(value)});
  }
  axis.low = std::min(low, axis.ticks.front().value);
  axis.high = std::max(high, axis.ticks.back().value);
  return axis;
}

bool isFinitePoint(const std::pair<double, double>& point) {
  return std::isfinite(point.first) && std::isfinite(point.second);
}

struct DataRange {
  double lowX, highX, lowY, highY;
};

// The bounds of every finite point of every line; [0, 1] both ways when there is none.
DataRange dataRange(const std::vector<ChartLine>& lines) {
  std::optional<DataRange> range;
  for (const ChartLine& line : lines) {
    for (const auto& point : line.points) {
      if (!isFinitePoint(point)) continue;
      const auto [x, y] = point;
      if (!range) {
        range = DataRange{x, x, y, y};
      } else {
        range->lowX = std::min(range->lowX, x);
        range->highX = std::max(range->highX, x);
        range->lowY = std::min(range->lowY, y);
        range->highY = std::max(range->highY, y);
      }
    }
  }
  return range.value_or(DataRange{0.0, 1.0, 0.0, 1.0});
}

// --- Text --------------------------------------------------------------------------------

void useFont(cairo_t* cr, cairo_font_weight_t weight, double size) {
  cairo().select_font_face(cr, fontFamily, CAIRO_FONT_SLANT_NORMAL, weight);
  cairo().set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo().text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

// The text as valid UTF-8, cut at its first NUL (cairo reads C strings), shortened with
// "…" until it is at most `maxWidth` wide in the current font.
std::string fittedText(cairo_t* cr, std::string_view raw, double maxWidth) {
  const std::string text = support::sanitizeUtf8(raw.substr(0, raw.find('\0')));
  if (textWidth(cr, text) <= maxWidth) return text;
  const std::u32string codePoints = support::decodeUtf8Lenient(text);
  auto shortened = [&codePoints](std::size_t kept) {
    return support::encodeUtf8(std::u32string_view(codePoints).substr(0, kept)) + "\u2026";
  };
  std::size_t fits = 0;  // the longest kept prefix known to fit (0 may still not fit)
  std::size_t tooLong = codePoints.size();
  while (tooLong - fits > 1) {
    const std::size_t middle = fits + (tooLong - fits) / 2;
    (textWidth(cr, shortened(middle)) <= maxWidth ? fits : tooLong) = middle;
  }
  return shortened(fits);
}

enum class Anchor { Start, Middle, End };

// Draws one line of text horizontally anchored at x, vertically centred on y.
void drawText(cairo_t* cr, const std::string& text, double x, double y, Anchor anchor) {
  cairo_text_extents_t extents;
  cairo().text_extents(cr, text.c_str(), &extents);
  cairo_font_extents_t font;
  cairo().font_extents(cr, &font);
  double left = x;
  switch (anchor) {
    case Anchor::Start:
      break;
    case Anchor::Middle:
      left = x - extents.x_advance / 2.0;
      break;
    case Anchor::End:
      left = x - extents.x_advance;
      break;
  }
  cairo().move_to(cr, left, y + (font.ascent - font.descent) / 2.0);
  cairo().show_text(cr, text.c_str());
}

// --- Legend ------------------------------------------------------------------------------

struct LegendEntry {
  std::string label;  // already fitted
  std::optional<std::size_t> colourIndex;  // absent for the note on omitted lines
  double x;  // relative to the legend's inner left edge
  std::size_t row;
};

double legendEntryWidth(cairo_t* cr, const LegendEntry& entry) {
  return (entry.colourIndex ? legendSampleLength + legendSampleGap : 0.0) + textWidth(cr, entry.label);
}

// Where an entry of the given width goes after `entries`: on the last row when it fits
// there, else at the start of the next row.
std::pair<double, std::size_t> nextLegendSlot(cairo_t* cr, const std::vector<LegendEntry>& entries, double width,
                                              double innerWidth) {
  if (entries.empty()) return {0.0, 0};
  const LegendEntry& last = entries.back();
  const double x = last.x + legendEntryWidth(cr, last) + legendEntrySpacing;
  if (x + width > innerWidth) return {0.0, last.row + 1};
  return {x, last.row};
}

// Appends the entry at its slot unless that slot lies below the last allowed row.
bool appendLegendEntry(cairo_t* cr, std::vector<LegendEntry>& entries, LegendEntry entry, double innerWidth) {
  const auto [x, row] = nextLegendSlot(cr, entries, legendEntryWidth(cr, entry), innerWidth);
  if (row >= legendMaxRows) return false;
  entry.x = x;
  entry.row = row;
  entries.push_back(std::move(entry));
  return true;
}

// Places the entries left to right, wrapping rows, in at most legendMaxRows rows. Lines
// that do not fit are left out and counted by a closing "+N more" note.
std::vector<LegendEntry> layOutLegend(cairo_t* cr, const std::vector<ChartLine>& lines, double innerWidth) {
  const double maxLabelWidth = innerWidth - legendSampleLength - legendSampleGap;
  std::vector<LegendEntry> entries;
  std::size_t shown = 0;
  while (shown < lines.size() &&
         appendLegendEntry(cr, entries, {fittedText(cr, lines[shown].label, maxLabelWidth), shown, 0.0, 0},
                           innerWidth)) {
    ++shown;
  }
  // Give up entries from the end until the note fits; an empty legend always takes it.
  while (shown < lines.size()) {
    const std::string note = "+" + std::to_string(lines.size() - shown) + " more";
    if (appendLegendEntry(cr, entries, {note, std::nullopt, 0.0, 0}, innerWidth)) break;
    entries.pop_back();
    --shown;
  }
  return entries;
}

// The height of the legend box: its rows (at least one) and the padding around them.
double legendHeight(const std::vector<LegendEntry>& entries) {
  const std::size_t rows = entries.empty() ? 1 : entries.back().row + 1;
  return static_cast<double>(rows) * legendRowHeight + 2 * legendPadding;
}

// --- Drawing -----------------------------------------------------------------------------

struct PlotArea {
  double left, right, top, bottom;
};

struct Mapping {
  PlotArea area;
  Axis x;
  Axis y;
  double pixelX(double value) const {
    return area.left + (value - x.low) / (x.high - x.low) * (area.right - area.left);
  }
  double pixelY(double value) const {
    return area.bottom - (value - y.low) / (y.high - y.low) * (area.bottom - area.top);
  }
};

// The centre of the pixel column or row around a coordinate, for crisp 1-pixel lines.
double crisp(double coordinate) { return std::floor(coordinate) + 0.5; }

void setColour(cairo_t* cr, const LineColour& colour) {
  cairo().set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

const LineColour& lineColour(std::size_t lineIndex) {
  return defaultLineColours[lineIndex % defaultLineColours.size()];
}

void drawGrid(cairo_t* cr, const Mapping& map) {
  cairo().set_source_rgb(cr, 0.88, 0.88, 0.88);
  cairo().set_line_width(cr, 1.0);
  for (const Tick& tick : map.x.ticks) {
    const double x = crisp(map.pixelX(tick.value));
    cairo().move_to(cr, x, map.area.top);
    cairo().line_to(cr, x, map.area.bottom);
  }
  for (const Tick& tick : map.y.ticks) {
    const double y = crisp(map.pixelY(tick.value));
    cairo().move_to(cr, map.area.left, y);
    cairo().line_to(cr, map.area.right, y);
  }
  cairo().stroke(cr);
}

void drawAxes(cairo_t* cr, const Mapping& map) {
  const PlotArea& area = map.area;
  const double left = crisp(area.left);
  const double right = crisp(area.right);
  const double bottom = crisp(area.bottom);
  cairo().set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo().set_line_width(cr, 1.0);
  cairo().move_to(cr, left, area.top);
  cairo().line_to(cr, left, bottom);
  cairo().line_to(cr, right, bottom);
  cairo().line_to(cr, right, area.top);
  for (const Tick& tick : map.x.ticks) {
    const double x = crisp(map.pixelX(tick.value));
    cairo().move_to(cr, x, bottom);
    cairo().line_to(cr, x, bottom + tickLength);
  }
  for (const Tick& tick : map.y.ticks) {
    const double y = crisp(map.pixelY(tick.value));
    cairo().move_to(cr, left - tickLength, y);
    cairo().line_to(cr, left, y);
    cairo().move_to(cr, right, y);
    cairo().line_to(cr, right + tickLength, y);
  }
  cairo().stroke(cr);

  useFont(cr, CAIRO_FONT_WEIGHT_NORMAL, labelFontSize);
  cairo_font_extents_t font;
  cairo().font_extents(cr, &font);
  for (const Tick& tick : map.x.ticks) {
    drawText(cr, tick.label, map.pixelX(tick.value), bottom + tickLength + labelGap + font.height / 2.0,
             Anchor::Middle);
  }
  for (const Tick& tick : map.y.ticks) {
    const double y = map.pixelY(tick.value);
    drawText(cr, tick.label, left - tickLength - labelGap, y, Anchor::End);
    drawText(cr, tick.label, right + tickLength + labelGap, y, Anchor::Start);
  }
}

void setLineStyle(cairo_t* cr) {
  cairo().set_line_width(cr, 1.0);
  cairo().set_dash(cr, nullptr, 0, 0.0);
  cairo().set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo().set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void drawLines(cairo_t* cr, const Mapping& map, const std::vector<ChartLine>& lines) {
  cairo().save(cr);
  const PlotArea& area = map.area;
  constexpr double overhang = 2.0;  // keeps lines along the frame whole
  cairo().rectangle(cr, area.left - overhang, area.top - overhang, area.right - area.left + 2 * overhang,
                  area.bottom - area.top + 2 * overhang);
  cairo().clip(cr);
  setLineStyle(cr);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setColour(cr, lineColour(i));
    bool penDown = false;
    for (const auto& point : lines[i].points) {
      if (!isFinitePoint(point)) {
        penDown = false;
        continue;
      }
      const double x = map.pixelX(point.first);
      const double y = map.pixelY(point.second);
      if (penDown) {
        cairo().line_to(cr, x, y);
      } else {
        cairo().move_to(cr, x, y);
        penDown = true;
      }
    }
    cairo().stroke(cr);
  }
  cairo().restore(cr);
}

void drawLegend(cairo_t* cr, const std::vector<LegendEntry>& entries, double left, double top, double width) {
  cairo().set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo().set_line_width(cr, 1.0);
  cairo().rectangle(cr, crisp(left), crisp(top), std::round(width), std::round(legendHeight(entries)));
  cairo().stroke(cr);
  useFont(cr, CAIRO_FONT_WEIGHT_NORMAL, labelFontSize);
  for (const LegendEntry& entry : entries) {
    const double x = left + legendPadding + entry.x;
    const double y = top + legendPadding + (static_cast<double>(entry.row) + 0.5) * legendRowHeight;
    double textLeft = x;
    if (entry.colourIndex) {
      setLineStyle(cr);
      setColour(cr, lineColour(*entry.colourIndex));
      cairo().move_to(cr, x, crisp(y));
      cairo().line_to(cr, x + legendSampleLength, crisp(y));
      cairo().stroke(cr);
      textLeft += legendSampleLength + legendSampleGap;
    }
    cairo().set_source_rgb(cr, 0.0, 0.0, 0.0);
    drawText(cr, entry.label, textLeft, y, Anchor::Start);
  }
}

// Draws the whole chart: background, title, grid, lines, axes, legend.
void drawChart(cairo_t* cr, const LineChart& chart) {
  cairo().set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo().paint(cr);

  const double contentWidth = chartWidth - 2 * margin;
  useFont(cr, CAIRO_FONT_WEIGHT_BOLD, titleFontSize);
  cairo_font_extents_t titleFont;
  cairo().font_extents(cr, &titleFont);
  cairo().set_source_rgb(cr, 0.0, 0.0, 0.0);
  drawText(cr, fittedText(cr, chart.title, contentWidth), chartWidth / 2.0, margin + titleFont.height / 2.0,
           Anchor::Middle);
  const double titleBottom = margin + titleFont.height;

  useFont(cr, CAIRO_FONT_WEIGHT_NORMAL, labelFontSize);
  cairo_font_extents_t labelFont;
  cairo().font_extents(cr, &labelFont);
  const std::vector<LegendEntry> legend = layOutLegend(cr, chart.lines, contentWidth - 2 * legendPadding);
  const double legendTop = chartHeight - margin - legendHeight(legend);

  const DataRange range = dataRange(chart.lines);
  Mapping map{{}, fittedAxis(range.lowX, range.highX), fittedAxis(range.lowY, range.highY)};
  double yLabelWidth = 0.0;
  for (const Tick& tick : map.y.ticks) yLabelWidth = std::max(yLabelWidth, textWidth(cr, tick.label));
  const double yAxisSpace = yLabelWidth + labelGap + tickLength;
  map.area = PlotArea{
      margin + yAxisSpace,
      chartWidth - margin - yAxisSpace,
      titleBottom + 8.0 + labelFont.height / 2.0,
      legendTop - 8.0 - (tickLength + labelGap + labelFont.height),
  };

  drawGrid(cr, map);
  drawLines(cr, map, chart.lines);
  drawAxes(cr, map);
  drawLegend(cr, legend, margin, legendTop, contentWidth);
}

cairo_status_t appendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The file that `path` names: symbolic links followed to their last target, a relative
// target read against the directory of its link. Throws GraphFileNotWritten (for a loop
// of links too).
std::string linkTarget(const std::string& path) {
  constexpr int kMostLinks = 40;
  std::string current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) throw GraphFileNotWritten(path, std::strerror(errno));
    if (static_cast<std::size_t>(length) == target.size()) throw GraphFileNotWritten(path, std::strerror(ENAMETOOLONG));
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = current.rfind('/');
    const bool relative = !target.starts_with('/') && slash != std::string::npos;
    current = relative ? current.substr(0, slash + 1) + target : target;
  }
  throw GraphFileNotWritten(path, std::strerror(ELOOP));
}

// Writes the bytes to a fresh file beside `file` and renames it over `file`, so that a
// failed write never leaves a partial chart under the final name.
void replaceRegularFile(const std::string& path, const std::string& file, const std::string& bytes) {
  const std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw GraphFileNotWritten(path, std::strerror(errno));
  auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    throw GraphFileNotWritten(path, std::strerror(error));
  };
  if (const int error = support::writeAllAndClose(fd, bytes); error != 0) fail(error);
  if (std::rename(temporary.c_str(), file.c_str()) != 0) fail(errno);
}

// A device, a FIFO or anything else that is no regular file is written as it is: never
// replaced or removed.
void writeInPlace(const std::string& path, const std::string& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw GraphFileNotWritten(path, std::strerror(errno));
  if (const int error = support::writeAllAndClose(fd, bytes); error != 0) {
    throw GraphFileNotWritten(path, std::strerror(error));
  }
}

// The chart goes to the file that `path` names, through any symbolic links: a regular
// file (or one not there yet) is replaced whole, anything else is written in place.
void writeGraphFile(const std::string& path, const std::string& bytes) {
  const std::string file = linkTarget(path);
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if (errno != ENOENT) throw GraphFileNotWritten(path, std::strerror(errno));
    replaceRegularFile(path, file, bytes);
  } else if (S_ISREG(status.st_mode)) {
    replaceRegularFile(path, file, bytes);
  } else {
    writeInPlace(path, file, bytes);
  }
}

}  // namespace

void writeLineChartPng(const LineChart& chart, const std::string& path) {
  const Surface surface(cairo().image_surface_create(CAIRO_FORMAT_ARGB32, chartWidth, chartHeight));
  const Context context(cairo().create(surface.get()));
  drawChart(context.get(), chart);
  cairo().surface_flush(surface.get());
  if (const cairo_status_t status = cairo().status(context.get()); status != CAIRO_STATUS_SUCCESS) {
    throw GraphFileNotWritten(path, cairo().status_to_string(status));
  }
  std::string png;
  if (const cairo_status_t status = cairo().surface_write_to_png_stream(surface.get(), appendPngBytes, &png);
      status != CAIRO_STATUS_SUCCESS) {
    throw GraphFileNotWritten(path, cairo().status_to_string(status));
  }
  writeGraphFile(path, png);
}

}  // namespace vantu
