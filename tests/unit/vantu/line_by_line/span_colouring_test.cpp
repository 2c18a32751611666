/*
 * Checks the escape sequences that colour the words on a terminal. A p-value selects a style, a
 * renderer turns a styled chunk into bytes for plain, 8-colour or 256-colour output, and
 * renderSpans joins the chunks with spaces. Expected strings are written out in full, because the
 * order of the sequences is part of what is checked.
 */
#include "vantu/line_by_line/span_colouring.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantu {
namespace {

// Coloured chunks both begin and end with this, so no style leaks in from the text before or out
// to the text after.
constexpr const char* reset = "\x1b[0m";

std::string chunkBytes(ChunkRenderer renderer, const StyledChunk& chunk) {
  std::string bytes;
  renderer(chunk, bytes);
  return bytes;
}

std::string markedBytes(ChunkRenderer renderer, double pValue) {
  return renderSpans(renderer, {MarkedSpan{pValue, "w"}});
}

TEST(SpanChunk, PValueBandsOnEachTerminal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double pValue;
    std::string colours8;
    std::string colours256;
  };
  // A boundary belongs to the weaker band: 9.9e-16 is still in the strongest, 1e-15 is already
  // plain red. With 8 colours the strongest band is bold only, the same bytes as for 1e-6. From
  // 0.001 on there is no style, and NaN is treated the same way.
  const Case cases[] = {
      {0.0, "\x1b[0m\x1b[1mw\x1b[0m", "\x1b[0m\x1b[38;5;9m\x1b[1mw\x1b[0m"},
      {9.9e-16, "\x1b[0m\x1b[1mw\x1b[0m", "\x1b[0m\x1b[38;5;9m\x1b[1mw\x1b[0m"},
      {1e-15, "\x1b[0m\x1b[31mw\x1b[0m", "\x1b[0m\x1b[38;5;1mw\x1b[0m"},
      {1e-13, "\x1b[0m\x1b[31mw\x1b[0m", "\x1b[0m\x1b[38;5;1mw\x1b[0m"},
      {1e-12, "\x1b[0m\x1b[35mw\x1b[0m", "\x1b[0m\x1b[38;5;5mw\x1b[0m"},
      {1e-6, "\x1b[0m\x1b[1mw\x1b[0m", "\x1b[0m\x1b[1mw\x1b[0m"},
      {0.000999, "\x1b[0m\x1b[1mw\x1b[0m", "\x1b[0m\x1b[1mw\x1b[0m"},
      {0.001, "\x1b[0mw\x1b[0m", "\x1b[0mw\x1b[0m"},
      {0.5, "\x1b[0mw\x1b[0m", "\x1b[0mw\x1b[0m"},
      {nan, "\x1b[0mw\x1b[0m", "\x1b[0mw\x1b[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markedBytes(colour8ChunkBytes, c.pValue), c.colours8) << c.pValue;
    EXPECT_EQ(markedBytes(colour256ChunkBytes, c.pValue), c.colours256) << c.pValue;
    EXPECT_EQ(markedBytes(plainChunkBytes, c.pValue), "w") << c.pValue;
  }
}

TEST(ChunkRenderers, OneSequencePerColourAndFlagInOrder) {
  TerminalStyle style;
  style.foreground = 2;
  style.background = 7;
  style.bold = style.faint = style.italic = style.underline = true;
  style.blink = style.inverse = style.invisible = style.strikeout = true;
  // Copied after the flags are set, so the two styles differ only in their colours.
  TerminalStyle wide = style;
  wide.foreground = 208;
  wide.background = 17;
  // A chunk carries two styles, the first for 8 colours and the second for 256; each renderer
  // reads its own.
  const StyledChunk chunk{"zażółć", style, wide};
  const std::string flags = "\x1b[1m\x1b[2m\x1b[3m\x1b[4m\x1b[5m\x1b[7m\x1b[8m\x1b[9m";
  // In the 8-colour form the number is added to a base: 30 + 2 for the foreground and 40 + 7 for
  // the background. Colours come first, then the flags.
  EXPECT_EQ(chunkBytes(colour8ChunkBytes, chunk), reset + std::string("\x1b[32m\x1b[47m") + flags + "zażółć" + reset);
  EXPECT_EQ(chunkBytes(colour256ChunkBytes, chunk),
            reset + std::string("\x1b[38;5;208m\x1b[48;5;17m") + flags + "zażółć" + reset);
  // Plain output ignores both styles and passes the UTF-8 bytes through unchanged.
  EXPECT_EQ(chunkBytes(plainChunkBytes, chunk), "zażółć");
}

TEST(ChunkRendererFor, PicksTheRendererOfTheColours) {
  EXPECT_EQ(chunkRendererFor(support::TerminalColours::Plain), &plainChunkBytes);
  EXPECT_EQ(chunkRendererFor(support::TerminalColours::Colours8), &colour8ChunkBytes);
  EXPECT_EQ(chunkRendererFor(support::TerminalColours::Colours256), &colour256ChunkBytes);
}

TEST(RenderSpans, TheSpaceBetweenSpansIsAChunkOfItsOwn) {
  const std::vector<LineSpan> spans{UnmarkedSpan{"w"}, MarkedSpan{1e-13, "v"}, UnmarkedSpan{"u"}};
  // The space has its own pair of resets and no style, so the red of "v" does not spread into the
  // gaps.
  EXPECT_EQ(renderSpans(colour8ChunkBytes, spans),
            "\x1b[0mw\x1b[0m"
            "\x1b[0m \x1b[0m"
            "\x1b[0m\x1b[31mv\x1b[0m"
            "\x1b[0m \x1b[0m"
            "\x1b[0mu\x1b[0m");
  EXPECT_EQ(renderSpans(plainChunkBytes, spans), "w v u");
  EXPECT_EQ(renderSpans(colour256ChunkBytes, {UnmarkedSpan{"only"}}), "\x1b[0monly\x1b[0m");
  // No spans give no bytes at all, not even a reset.
  EXPECT_EQ(renderSpans(colour256ChunkBytes, {}), "");
}

}  // namespace
}  // namespace vantu
