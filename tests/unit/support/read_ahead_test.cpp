#include "support/read_ahead.hpp"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

// Chunks "0", "1", ... and, after `failAt` of them, a failure; counts its life.
class CountingBytes final : public ByteSource {
 public:
  CountingBytes(int chunks, int failAt, std::shared_ptr<int> alive)
      : chunks_(chunks), failAt_(failAt), alive_(std::move(alive)) {
    ++*alive_;
  }
  ~CountingBytes() override { --*alive_; }
  bool readChunk(std::string& chunk) override {
    if (given_ == failAt_) throw InputError("Cannot read file `x`: broken");
    if (given_ == chunks_) return false;
    chunk = std::to_string(given_++);
    return true;
  }
  std::string sourceName() const override { return "x"; }

 private:
  int chunks_;
  int failAt_;
  int given_ = 0;
  std::shared_ptr<int> alive_;
};

TEST(ReadAhead, HandsOutTheChunksInOrderThenItsEndOrFailure) {
  for (const int failAt : {-1, 0, 3, 100}) {
    SCOPED_TRACE(failAt);
    auto alive = std::make_shared<int>(0);
    ByteSourcePtr bytes = readAhead(std::make_unique<CountingBytes>(100, failAt, alive));
    EXPECT_EQ(bytes->sourceName(), "x");
    std::string chunk;
    int count = 0;
    try {
      while (bytes->readChunk(chunk)) EXPECT_EQ(chunk, std::to_string(count++));
      EXPECT_EQ(failAt, -1);
      EXPECT_FALSE(bytes->readChunk(chunk));
    } catch (const InputError& error) {
      EXPECT_STREQ(error.what(), "Cannot read file `x`: broken");
    }
    EXPECT_EQ(count, failAt == -1 ? 100 : failAt);
    EXPECT_EQ(*alive, 0) << "the source is released when its data ends or fails";
  }
}

TEST(ReadAhead, StopsWhenDroppedBeforeTheEnd) {
  auto alive = std::make_shared<int>(0);
  ByteSourcePtr bytes = readAhead(std::make_unique<CountingBytes>(1000000, -1, alive));
  std::string chunk;
  ASSERT_TRUE(bytes->readChunk(chunk));
  EXPECT_EQ(chunk, "0");
  bytes.reset();  // stops the reader, far from the end of the data
  EXPECT_EQ(*alive, 0);
}

}  // namespace
}  // namespace vantu::support
