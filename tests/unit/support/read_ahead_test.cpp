/*
 * Wraps a source of numbered chunks in readAhead and checks that the caller gets the same chunks,
 * end and failure as the source gives. The source keeps a shared counter at one while it lives,
 * which tells the tests when the wrapper has let go of it. ThreadStartLimit repeats some cases
 * where no thread may start, and the results must not differ.
 */
#include "support/read_ahead.hpp"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/thread_starts.hpp"

namespace vantu::support {
namespace {

// Chunks "0", "1", ... and, after `failAt` of them, a failure; counts its life.
class CountingBytes final : public ByteSource {
 public:
  // A `failAt` of -1 never equals the count of chunks given, so such a source only ends.
  CountingBytes(int chunks, int failAt, std::shared_ptr<int> alive)
      : chunks_(chunks), failAt_(failAt), alive_(std::move(alive)) {
    ++*alive_;
  }
  ~CountingBytes() override { --*alive_; }
  bool readChunk(std::string& chunk) override {
    // Tested before the end of the data: with 100 chunks and `failAt` 100, all the chunks come out
    // and then the failure takes the place of the end.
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

// The same where the system starts no reader thread (no start allowed).
TEST(ReadAhead, HandsOutTheChunksInOrderThenItsEndOrFailure) {
  for (const auto& [failAt, startsAllowed] : {std::pair{-1, -1LL}, {0, -1LL}, {3, -1LL}, {100, -1LL}, {-1, 0LL},
                                              {0, 0LL}, {3, 0LL}}) {
    SCOPED_TRACE(::testing::Message() << failAt << ", " << startsAllowed << " starts allowed");
    const vantu::testing::ThreadStartLimit limit(startsAllowed);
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
      EXPECT_FALSE(bytes->readChunk(chunk)) << "the failure is raised once";
    }
    // A failure must not swallow the chunks read before it: with `failAt` 3, "0", "1" and "2"
    // arrive first.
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
  // Zero right after the reset means that dropping the wrapper waits until the source is
  // destroyed. A reader still running would hold the source and change this plain int from another
  // thread.
  EXPECT_EQ(*alive, 0);
}

}  // namespace
}  // namespace vantu::support
