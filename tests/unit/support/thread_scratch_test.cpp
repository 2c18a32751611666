/*
 * Checks that threadScratch keeps one object per thread, type and tag, ends it with its thread,
 * and can try again after a constructor throws. Two globals carry the evidence: one counts
 * destructor runs, the other says how many constructions must still fail. Both are read or changed
 * by one thread at a time, because each started thread is joined at once.
 */
#include "support/thread_scratch.hpp"

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

std::atomic<int> ended{0};

struct Counted {
  std::string text;
  ~Counted() { ++ended; }
};

struct OtherTag {};

TEST(ThreadScratch, EachThreadHasItsOwnObjectEndedWithTheThread) {
  Counted& mine = threadScratch<Counted>();
  mine.text = "main";
  EXPECT_EQ(&threadScratch<Counted>(), &mine);
  EXPECT_NE((&threadScratch<Counted, OtherTag>()), &mine);

  // From here only the new thread's objects can add to the count; the main thread's two scratches
  // live on.
  ended = 0;
  const Counted* seenOnThread = nullptr;
  std::thread([&] {
    Counted& theirs = threadScratch<Counted>();
    EXPECT_TRUE(theirs.text.empty());
    theirs.text = "thread";
    EXPECT_EQ(&threadScratch<Counted>(), &theirs);
    threadScratch<Counted, OtherTag>();
    // Only the address is kept: the object itself is gone after the join.
    seenOnThread = &theirs;
  }).join();
  EXPECT_NE(seenOnThread, &mine);
  EXPECT_EQ(ended, 2);  // both of the thread's scratches
  EXPECT_EQ(threadScratch<Counted>().text, "main");
}

int failuresLeft = 0;

struct FailsAtFirst {
  FailsAtFirst() {
    if (failuresLeft > 0) {
      --failuresLeft;
      throw std::bad_alloc();
    }
  }
  int uses = 0;
};

// A first use that finds no memory reaches the caller as bad_alloc; the next one makes it.
TEST(ThreadScratch, AScratchThatCannotBeMadeIsAnExceptionAndMadeAtTheNextUse) {
  // A fresh thread has no such scratch yet, so the first call must construct one.
  std::thread([] {
    failuresLeft = 1;
    EXPECT_THROW(threadScratch<FailsAtFirst>(), std::bad_alloc);
    FailsAtFirst& made = threadScratch<FailsAtFirst>();
    ++made.uses;
    EXPECT_EQ(threadScratch<FailsAtFirst>().uses, 1);
  }).join();
}

}  // namespace
}  // namespace vantu::support
