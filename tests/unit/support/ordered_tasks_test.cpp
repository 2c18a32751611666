/*
 * Runs tasks on OrderedTasks and TaskPipeline at several thread counts and checks that results,
 * failures and waiting follow the order of the tasks, whichever finishes first. OrderedTasks takes
 * a whole batch by index and reports the lowest failing index; TaskPipeline takes tasks one by one
 * and is awaited from the oldest on. Counters and flags that several tasks touch are atomic, while
 * plain vectors serve where an element belongs to a single task.
 */
#include "support/ordered_tasks.hpp"

#include <atomic>
#include <chrono>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/thread_starts.hpp"
#include "support/out_of_memory.hpp"

namespace vantu::support {
namespace {

// The OrderedTasks tests go through all of these; even at 0 every task has to run.
constexpr unsigned kThreadCounts[] = {0, 1, 2, 7};

TEST(OrderedTasks, ResultsComeInIndexOrderAndEveryTaskRunsOnce) {
  for (const unsigned threads : kThreadCounts) {
    OrderedTasks tasks(threads);
    // The same object serves all the batches, empty and small ones after larger ones, so anything
    // left over from an earlier batch would show.
    for (const std::size_t count : {0u, 1u, 5u, 1000u, 3u}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, " << count << " tasks");
      std::vector<std::atomic<int>> runs(count);
      const std::vector<std::string> results = tasks.collect(count, [&](std::size_t i) {
        ++runs[i];
        return std::to_string(i);
      });
      ASSERT_EQ(results.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(results[i], std::to_string(i));
        EXPECT_EQ(runs[i].load(), 1);
      }
      EXPECT_FALSE(tasks.runAll(count, [](std::size_t) {}));
    }
  }
}

// Task 3 fails only once task 700 has failed (or after a second, on a machine too busy
// to run them together), so the later failure is always met first.
TEST(OrderedTasks, TheLowestFailingIndexWinsWhicheverFailsFirst) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    OrderedTasks tasks(threads);
    std::atomic<bool> laterFailed = false;
    const FirstFailure failure = tasks.runAll(1000, [&](std::size_t i) {
      if (i == 700) {
        laterFailed = true;
        throw std::runtime_error("task 700");
      }
      if (i == 3) {
        const auto start = std::chrono::steady_clock::now();
        // The wait is skipped with a single thread, where task 700 could not run while task 3
        // waits for it.
        const auto waited = [&] { return std::chrono::steady_clock::now() - start >= std::chrono::seconds(1); };
        while (tasks.threadCount() > 1 && !laterFailed && !waited()) std::this_thread::yield();
        throw std::runtime_error("task 3");
      }
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure.index(), 3u);
    try {
      // Throws the exception of the failing task again with its type and text, so the next line is
      // reached only if nothing was thrown.
      failure.raise();
      ADD_FAILURE() << "no failure raised";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "task 3");
    }
    // Unlike runAll, collect returns results and so throws the failure itself.
    EXPECT_THROW(tasks.collect(1000, [](std::size_t i) -> int { throw std::runtime_error(std::to_string(i)); }),
                 std::runtime_error);
  }
}

TEST(OrderedTasks, RunningOutOfMemoryInATaskIsReportedAsTheStep) {
  for (const unsigned threads : kThreadCounts) {
    OrderedTasks tasks(threads);
    try {
      // The bad_alloc leaves a task, perhaps on another thread, and has to reach the caller inside
      // duringStep, which turns it into an OutOfMemory naming the step.
      duringStep("making the rows", [&] {
        tasks.forEachItem(5000, kItemsPerTask, [](std::size_t i, std::size_t) {
          if (i == 4321) throw std::bad_alloc();
        });
      });
      ADD_FAILURE() << "no failure";
    } catch (const OutOfMemory& error) {
      EXPECT_STREQ(error.what(), "out of memory while making the rows") << threads;
    }
  }
}

// The items of a task run in order on one thread and stop at its first failure; the
// failure named is the lowest failing item's.
TEST(OrderedTasks, ItemsGoInTasksOfConsecutiveItems) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    OrderedTasks tasks(threads);
    const std::size_t count = 1000;
    const std::size_t perTask = 7;
    std::vector<std::size_t> taskOf(count);
    std::vector<std::thread::id> threadOf(count);
    // SIZE_MAX marks a task that has not seen an item yet. With 7 items to a task, 1000 items end
    // in task 142, which has only 6.
    std::vector<std::size_t> lastOfTask(OrderedTasks::taskCount(count, perTask), SIZE_MAX);
    std::atomic<bool> inOrder = true;
    EXPECT_FALSE(tasks.forEachItemAll(count, perTask, [&](std::size_t i, std::size_t task) {
      taskOf[i] = task;
      threadOf[i] = std::this_thread::get_id();
      if (lastOfTask[task] != SIZE_MAX && lastOfTask[task] + 1 != i) inOrder = false;
      lastOfTask[task] = i;
    }));
    EXPECT_TRUE(inOrder);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(taskOf[i], i / perTask);
      // i - i % perTask is the first item of the same task: for item 17 it is 14.
      ASSERT_EQ(threadOf[i], threadOf[i - i % perTask]);
    }

    std::vector<std::atomic<int>> runs(count);
    // Items 10 and 12 both belong to task 1, items 7 to 13, so item 12 is never reached; item 600
    // fails in another task and must lose to 10.
    const FirstFailure failure = tasks.forEachItemAll(count, perTask, [&](std::size_t i, std::size_t) {
      ++runs[i];
      if (i == 10 || i == 12 || i == 600) throw std::runtime_error(std::to_string(i));
    });
    EXPECT_EQ(failure.index(), 10u);
    EXPECT_EQ(runs[11].load() + runs[12].load() + runs[13].load(), 0) << "the rest of item 10's task";
  }
}

TEST(TaskPipeline, TasksAwaitedInTheOrderStartedHaveRunWhateverFinishedFirst) {
  struct Case {
    unsigned threads;
    long long startsAllowed;  // where the system starts fewer threads; -1: all
    bool runsHere;            // every task on the calling thread
  };
  // The last two rows ask for 3 threads: if none can be started the caller runs everything, while
  // one is enough to move the work off it.
  for (const Case c : {Case{0, -1, true}, Case{1, -1, true}, Case{2, -1, false}, Case{7, -1, false},
                       Case{3, 0, true}, Case{3, 1, false}}) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.startsAllowed << " starts allowed");
    // Declared before the pipeline, so the limit holds from its first thread start until it is
    // gone.
    const vantu::testing::ThreadStartLimit limit(c.startsAllowed);
    TaskPipeline pipeline(c.threads);
    constexpr int kTasks = 200;
    std::vector<int> results(kTasks, -1);
    std::vector<std::thread::id> ranOn(kTasks);
    int awaited = 0;
    for (int i = 0; i < kTasks; ++i) {
      // The early tasks take longest, so that later ones finish first.
      pipeline.start([&results, &ranOn, i] {
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200 - i));
        results[i] = i * i;
        ranOn[i] = std::this_thread::get_id();
      });
      // Keeps at most 8 tasks waiting. The result can be read without a lock because awaitOldest
      // returns only after that task has run.
      if (pipeline.started() == 8) {
        pipeline.awaitOldest();
        EXPECT_EQ(results[awaited], awaited * awaited);
        ++awaited;
      }
    }
    // Seven tasks are still waiting when the loop ends.
    while (pipeline.started() > 0) {
      pipeline.awaitOldest();
      EXPECT_EQ(results[awaited], awaited * awaited);
      ++awaited;
    }
    EXPECT_EQ(awaited, kTasks);
    // One thread, or none started, runs every task as it is started, on the calling thread.
    EXPECT_EQ(ranOn.front() == std::this_thread::get_id(), c.runsHere);
  }
}

TEST(TaskPipeline, GoingWaitsForTheTasksBegunAndDropsTheOthers) {
  // The counters are declared outside the block because the tasks still write to them while the
  // pipeline is being destroyed.
  std::atomic<int> finished{0};
  std::atomic<int> begun{0};
  {
    TaskPipeline pipeline(2);
    // Fifty tasks of 20 ms take about half a second on two threads, but the block ends right after
    // they are started, so most have not begun.
    for (int i = 0; i < 50; ++i) {
      pipeline.start([&] {
        ++begun;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
      });
    }
  }
  // Equal counts mean that no begun task was left unfinished; the next check shows that the
  // waiting ones were dropped, not run.
  EXPECT_EQ(finished.load(), begun.load());
  EXPECT_LT(begun.load(), 50);
}

}  // namespace
}  // namespace vantu::support
