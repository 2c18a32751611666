#include "support/worker_pool.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/thread_starts.hpp"

namespace vantu::support {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceInEveryBatch) {
  for (unsigned threads : {1u, 2u, 7u}) {
    WorkerPool pool(threads);
    for (std::size_t count : {0u, 1u, 5u, 1000u, 3u}) {
      std::vector<std::atomic<int>> runs(count);
      pool.run(count, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << threads << " threads, task " << i;
    }
  }
}

// Pinned tasks run on the same thread batch after batch, task 0 on the calling one, one
// thread to each; more pinned tasks than threads leaves the others shared.
TEST(WorkerPool, PinnedTasksKeepToTheirThreads) {
  for (unsigned threads : {1u, 2u, 7u}) {
    WorkerPool pool(threads);
    std::vector<std::thread::id> threadOf;
    for (int batch = 0; batch < 20; ++batch) {
      for (const auto& [pinned, count] : {std::pair<std::size_t, std::size_t>{threads, threads + 200},
                                         {threads + 3, threads + 3}, {threads, 1}}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::thread::id> ranOn(count);
        pool.run(pinned, count, [&](std::size_t i) {
          ++runs[i];
          ranOn[i] = std::this_thread::get_id();
        });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << threads << " threads, task " << i;
        const std::size_t ownTasks = std::min<std::size_t>({pinned, count, threads});
        if (threadOf.empty()) threadOf.assign(ranOn.begin(), ranOn.begin() + static_cast<std::ptrdiff_t>(ownTasks));
        for (std::size_t i = 0; i < ownTasks; ++i) ASSERT_EQ(ranOn[i], threadOf[i]) << threads << " threads, task " << i;
      }
    }
    ASSERT_EQ(threadOf[0], std::this_thread::get_id());
    for (std::size_t i = 0; i < threadOf.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(threadOf[i], threadOf[j]);
    }
  }
}

// Where the system starts fewer threads than asked, the pool works with those it has,
// down to the calling thread alone.
TEST(WorkerPool, WorksWithTheThreadsThatStart) {
  for (const long long allowed : {0LL, 2LL}) {
    const testing::ThreadStartLimit limit(allowed);
    WorkerPool pool(5);
    EXPECT_EQ(pool.threadCount(), allowed + 1);
    std::vector<std::atomic<int>> runs(1000);
    pool.run(4, runs.size(), [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << allowed << " started, task " << i;
  }
}

}  // namespace
}  // namespace vantu::support
