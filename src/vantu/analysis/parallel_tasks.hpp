#pragma once

// The tasks of one batch of the worst-features ranking, on a pool's threads or, without
// a pool, one after the other on this thread. A failing task's error is kept, and once
// every task has run the error of the first failing task (by number) is raised, so the
// error reported does not depend on the number of threads.

#include <cstddef>
#include <exception>
#include <vector>

#include "support/worker_pool.hpp"

namespace vantu {

template <typename Task>
void runTasks(std::size_t count, support::WorkerPool* pool, Task task) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t i) {
    try {
      task(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  if (pool != nullptr && count > 1) {
    pool->run(count, run);
  } else {
    for (std::size_t i = 0; i < count; ++i) run(i);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace vantu
