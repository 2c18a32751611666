#include "support/text_arena.hpp"

#include <string>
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

}  // namespace
}  // namespace vantu::support
