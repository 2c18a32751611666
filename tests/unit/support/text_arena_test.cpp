#include "support/text_arena.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

TEST(TextArena, KeptTextsStayAsTheyWereAcrossChunksAndResets) {
  TextArena arena;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> texts;
    std::vector<std::string_view> kept;
    for (int i = 0; i < 30000; ++i) {
      texts.push_back(std::to_string(round) + " text " + std::to_string(i) + std::string(i % 90, 'x'));
      kept.push_back(arena.keep(texts.back()));
    }
    texts.push_back(std::string(3 * TextArena::kChunkSize, 'y'));  // longer than a chunk
    kept.push_back(arena.keep(texts.back()));
    texts.emplace_back();
    kept.push_back(arena.keep(texts.back()));
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(kept[i], texts[i]) << round << " " << i;
    arena.reset();
  }
}

// Rooms of every size in small chunks, some larger than a chunk and some ended early:
// each place turns back into its room's bytes, and places grow by at least the room before.
TEST(TextArena, PlacesTurnBackIntoTheirRooms) {
  constexpr std::size_t kChunk = 64;
  TextArena arena(kChunk);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::pair<std::uint64_t, std::string>> rooms;
    std::uint64_t nextPlace = 0;
    for (std::size_t i = 0; i < 400; ++i) {
      const std::size_t size = i % 37 == 0 ? 3 * kChunk + i % 5 : i % 23;
      const TextArena::Room room = arena.room(size);
      EXPECT_GE(room.place, nextPlace) << i;
      const std::string text(i % 4 == 0 ? size / 2 : size, static_cast<char>('a' + i % 26));
      std::copy(text.begin(), text.end(), room.bytes);
      if (text.size() < size) arena.endLastRoomAt(room.bytes + text.size());
      nextPlace = room.place + text.size();
      rooms.emplace_back(room.place, text);
    }
    for (const auto& [place, text] : rooms) {
      ASSERT_EQ(std::string_view(arena.at(place), text.size()), text) << place;
      // Any byte of a room has its place: in a room larger than a chunk, too.
      if (!text.empty()) {
        ASSERT_EQ(*arena.at(place + text.size() - 1), text.back()) << place;
      }
    }
    arena.reset();
  }
  // The bytes after the end of a room go to the next one.
  const TextArena::Room first = arena.room(40);
  arena.endLastRoomAt(first.bytes + 10);
  EXPECT_EQ(arena.room(50).place, first.place + 10);
}

}  // namespace
}  // namespace vantu::support
