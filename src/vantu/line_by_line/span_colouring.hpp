#pragma once

// The bytes of the columns of a marked row: every span of a text becomes a styled chunk
// (its colour chosen by the p-value band of a marked span), neighbouring chunks are
// separated by a chunk of one space, and the chunk renderer of the terminal turns each
// chunk into bytes: its text alone, or its text between SGR escape sequences of 8 or 256
// colours.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_colours.hpp"
#include "vantu/scoring/line_records.hpp"

namespace vantu {

// A foreground and a background colour (a palette index; none: the terminal's default)
// and the attribute flags, each written as an escape sequence of its own.
struct TerminalStyle {
  std::optional<std::uint8_t> foreground;
  std::optional<std::uint8_t> background;
  bool bold = false;
  bool faint = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool inverse = false;
  bool invisible = false;
  bool strikeout = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// A text with its style on 8-colour terminals and its style on 256-colour ones.
struct StyledChunk {
  std::string_view text;
  TerminalStyle style8;
  TerminalStyle style256;
};

// Appends the bytes that show one chunk.
using ChunkRenderer = void (*)(const StyledChunk& chunk, std::string& bytes);

// The text alone, whatever the styles say.
void plainChunkBytes(const StyledChunk& chunk, std::string& bytes);
// ESC[0m, the sequences of the 8-colour style (foreground 30+c, background 40+c, then one
// per flag that is on: bold 1, faint 2, italic 3, underline 4, blink 5, inverse 7,
// invisible 8, strikeout 9), the text, ESC[0m.
void colour8ChunkBytes(const StyledChunk& chunk, std::string& bytes);
// The same with the 256-colour style: foreground 38;5;c, background 48;5;c.
void colour256ChunkBytes(const StyledChunk& chunk, std::string& bytes);

// The renderer of the terminal's colours.
ChunkRenderer chunkRendererFor(support::TerminalColours colours);

// The chunk of a span: an unmarked span plain; a marked one by the first band that its
// p-value is strictly below: 1e-15 bold (and bright red, 9, on 256 colours), 1e-12 red
// (1), 1e-6 magenta (5), 0.001 bold; plain above them and for NaN. The chunk views the
// span's text.
StyledChunk spanChunk(const LineSpan& span);

// The chunks of the spans in order, each rendered, with the chunk of one space, plain,
// rendered between neighbours; nothing for no spans.
void appendRenderedSpans(std::string& bytes, ChunkRenderer renderer, const std::vector<LineSpan>& spans);
std::string renderSpans(ChunkRenderer renderer, const std::vector<LineSpan>& spans);

}  // namespace vantu
