#include "support/murmur_hash3.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vantu::support {
namespace {

TEST(MurmurHash3X86_32, MatchesThePublishedValues) {
  struct Case {
    std::string bytes;
    std::uint32_t seed;
    std::uint32_t hash;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 1, 0x514E28B7u},
      {"hello", 0, 0x248BFA47u},
      {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
      {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
      // Bytes above 0x7F must be read unsigned, and a multi-byte word is hashed over its
      // UTF-8 bytes (seven for this four-letter word).
      {"\xC5\xBC\xC3\xB3\xC5\x82w", 1, 0x142033E6u},
      {"x", 1, 0x04CEAA1Eu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(murmurHash3X86_32(c.bytes, c.seed), c.hash) << '"' << c.bytes << "\" seed " << c.seed;
  }
}

TEST(MurmurHash3X86_32, EveryTailLengthContributes) {
  // Inputs of 1 to 8 bytes cover every tail length with and without a full block; each
  // must differ from the input one byte shorter.
  const std::string text = "abcdefgh";
  for (std::size_t length = 1; length <= text.size(); ++length) {
    EXPECT_NE(murmurHash3X86_32(text.substr(0, length), 0),
              murmurHash3X86_32(text.substr(0, length - 1), 0))
        << length;
  }
}

}  // namespace
}  // namespace vantu::support
