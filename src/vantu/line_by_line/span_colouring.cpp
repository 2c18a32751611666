/*
 * Turns the spans of a marked row into terminal bytes in two steps. The p-value of a span first
 * picks a pair of styles, one per colour depth, and a renderer then writes the text, wrapped in
 * the escape sequences of at most one of the two. Renderers append to a string owned by the
 * caller, so a row builds up in one buffer in span order. Chunks only view their text, so it must
 * outlive them.
 */
#include "vantu/line_by_line/span_colouring.hpp"

#include <array>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <variant>

#include "support/fatal.hpp"
#include "support/overloaded.hpp"

namespace vantu {

namespace {

constexpr char escapeByte = '\x1b';

// ESC [ p1;...;pk m
void appendSequence(std::string& bytes, std::initializer_list<unsigned> parameters) {
  bytes += escapeByte;
  bytes += '[';
  bool first = true;
  for (const unsigned parameter : parameters) {
    // Semicolons go between parameters only: {38, 5, 9} becomes ESC[38;5;9m and {0} becomes
    // ESC[0m.
    if (!first) bytes += ';';
    first = false;
    // A 32-bit unsigned has at most ten digits, so to_chars has room. It writes no terminating
    // zero, hence the append by pointer range.
    std::array<char, 16> digits;
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), parameter);
    bytes.append(digits.data(), written.ptr);
  }
  bytes += 'm';
}

void appendFlagSequences(std::string& bytes, const TerminalStyle& style) {
  const std::pair<bool, unsigned> flags[] = {{style.bold, 1},    {style.faint, 2},   {style.italic, 3},
                                             {style.underline, 4}, {style.blink, 5},   {style.inverse, 7},
                                             {style.invisible, 8}, {style.strikeout, 9}};
  for (const auto& [on, code] : flags) {
    if (on) appendSequence(bytes, {code});
  }
}

constexpr unsigned resetCode = 0;

TerminalStyle boldStyle() {
  TerminalStyle style;
  style.bold = true;
  return style;
}

TerminalStyle foregroundStyle(std::uint8_t colour, bool bold = false) {
  TerminalStyle style;
  style.foreground = colour;
  style.bold = bold;
  return style;
}

constexpr std::uint8_t red = 1;
constexpr std::uint8_t magenta = 5;
constexpr std::uint8_t brightRed = 9;

StyledChunk markedChunk(double pValue, std::string_view text) {
  // The bands run from the smallest bound up, so the first match is the tightest: 1e-13 fails this
  // test and becomes red on the next. Colour 9 appears only in the 256-colour style, because 30 +
  // 9 = 39 would select the default foreground.
  if (pValue < 1e-15) return {text, boldStyle(), foregroundStyle(brightRed, true)};
  if (pValue < 1e-12) return {text, foregroundStyle(red), foregroundStyle(red)};
  if (pValue < 1e-6) return {text, foregroundStyle(magenta), foregroundStyle(magenta)};
  if (pValue < 0.001) return {text, boldStyle(), boldStyle()};
  // NaN also lands here, as each comparison with it is false.
  return {text, {}, {}};
}

constexpr StyledChunk spanSeparatorChunk{" ", {}, {}};

}  // namespace

void plainChunkBytes(const StyledChunk& chunk, std::string& bytes) { bytes += chunk.text; }

void colour8ChunkBytes(const StyledChunk& chunk, std::string& bytes) {
  const TerminalStyle& style = chunk.style8;
  // The leading reset clears attributes left by earlier output, since the style sequences below
  // only switch things on.
  appendSequence(bytes, {resetCode});
  if (style.foreground) appendSequence(bytes, {30u + *style.foreground});
  if (style.background) appendSequence(bytes, {40u + *style.background});
  appendFlagSequences(bytes, style);
  bytes += chunk.text;
  appendSequence(bytes, {resetCode});
}

void colour256ChunkBytes(const StyledChunk& chunk, std::string& bytes) {
  const TerminalStyle& style = chunk.style256;
  appendSequence(bytes, {resetCode});
  if (style.foreground) appendSequence(bytes, {38, 5, *style.foreground});
  if (style.background) appendSequence(bytes, {48, 5, *style.background});
  appendFlagSequences(bytes, style);
  bytes += chunk.text;
  appendSequence(bytes, {resetCode});
}

ChunkRenderer chunkRendererFor(support::TerminalColours colours) {
  switch (colours) {
    case support::TerminalColours::Plain:
      return plainChunkBytes;
    case support::TerminalColours::Colours8:
      return colour8ChunkBytes;
    case support::TerminalColours::Colours256:
      return colour256ChunkBytes;
  }
  support::fatal("chunkRendererFor: unknown terminal colours");
}

StyledChunk spanChunk(const LineSpan& span) {
  return std::visit(support::Overloaded{
                        [](const UnmarkedSpan& unmarked) { return StyledChunk{unmarked.text, {}, {}}; },
                        [](const MarkedSpan& marked) { return markedChunk(marked.pValue, marked.text); },
                    },
                    span);
}

void appendRenderedSpans(std::string& bytes, ChunkRenderer renderer, const std::vector<LineSpan>& spans) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // Tested before the span is rendered, so n spans get n - 1 separators and none trails.
    if (i > 0) renderer(spanSeparatorChunk, bytes);
    renderer(spanChunk(spans[i]), bytes);
  }
}

std::string renderSpans(ChunkRenderer renderer, const std::vector<LineSpan>& spans) {
  std::string bytes;
  appendRenderedSpans(bytes, renderer, spans);
  return bytes;
}

}  // namespace vantu
