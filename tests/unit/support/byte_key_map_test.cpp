#include "support/byte_key_map.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

ByteKeyMap<int>::Insertion insert(ByteKeyMap<int>& map, const std::string& key, int value) {
  return map.insert(key, byteKeyHash(key), value);
}

TEST(ByteKeyMap, KeepsOneEntryPerKeyInArrivalOrder) {
  ByteKeyMap<int> map;
  EXPECT_EQ(map.find("a", byteKeyHash("a")), nullptr);
  const std::string withNul("a\0b", 3);
  EXPECT_TRUE(insert(map, "b", 1).added);
  EXPECT_TRUE(insert(map, "a", 2).added);
  EXPECT_TRUE(insert(map, withNul, 3).added);
  EXPECT_TRUE(insert(map, "", 4).added);
  auto again = insert(map, "a", 99);
  EXPECT_FALSE(again.added);
  EXPECT_EQ(again.entry.value, 2);
  again.entry.value = 20;
  EXPECT_EQ(map.size(), 4u);
  ASSERT_NE(map.find(withNul, byteKeyHash(withNul)), nullptr);
  EXPECT_EQ(map.find(withNul, byteKeyHash(withNul))->value, 3);
  EXPECT_EQ(map.find("a\0", byteKeyHash(std::string("a\0", 2))), nullptr);

  std::vector<std::string> keys;
  std::vector<int> values;
  map.forEach([&](const ByteKeyMap<int>::Entry& entry) {
    keys.emplace_back(entry.key());
    values.push_back(entry.value);
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", withNul, ""}));
  EXPECT_EQ(values, (std::vector<int>{1, 20, 3, 4}));
}

// Growing moves no entry: the references handed out stay valid, and a key longer than a
// chunk gets a chunk of its own.
TEST(ByteKeyMap, EntriesStayInPlaceThroughGrowth) {
  ByteKeyMap<int> map;
  const ByteKeyMap<int>::Entry* first = &insert(map, "key0", 0).entry;
  const std::string longKey(3 << 20, 'x');
  const ByteKeyMap<int>::Entry* longEntry = &insert(map, longKey, -1).entry;
  for (int i = 1; i < 200000; ++i) insert(map, "key" + std::to_string(i), i);
  EXPECT_EQ(map.size(), 200001u);
  EXPECT_EQ(map.find("key0", byteKeyHash("key0")), first);
  EXPECT_EQ(map.find(longKey, byteKeyHash(longKey)), longEntry);
  EXPECT_EQ(longEntry->key(), longKey);
  for (int i = 0; i < 200000; i += 997) {
    const std::string key = "key" + std::to_string(i);
    ASSERT_NE(map.find(key, byteKeyHash(key)), nullptr) << key;
    EXPECT_EQ(map.find(key, byteKeyHash(key))->value, i);
  }
  int next = 0;
  bool inOrder = true;
  map.forEach([&](const ByteKeyMap<int>::Entry& entry) {
    if (entry.value == -1) return;
    inOrder = inOrder && entry.value == next++;
  });
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(next, 200000);
}

}  // namespace
}  // namespace vantu::support
