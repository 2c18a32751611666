#include "support/worker_pool.hpp"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantu::support
