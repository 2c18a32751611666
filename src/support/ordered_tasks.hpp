#pragma once

// Indexed tasks on the threads of a worker pool, with the outcome of running them one
// after another on one thread: each task keeps its result by its index, and of the
// tasks that fail, the one of the lowest index gives the failure passed on, whichever
// finished first. A stage that reads ahead while it hands out what it has worked on
// starts its tasks one by one on a TaskPipeline and awaits them in the order started.
// Every stage that works on several threads goes through here.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/worker_pool.hpp"

namespace vantu::support {

// The items a threaded stage reads ahead and works on together, at most this many at a
// time, and the items of one task.
inline constexpr std::size_t kItemBatch = 4096;
inline constexpr std::size_t kItemsPerTask = 64;

// The failure of the lowest index among the tasks of a run; none when all ran well.
class FirstFailure {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  // Keeps the failure of task `index` when no task before it has one kept.
  void keep(std::size_t index, std::exception_ptr failure) {
    if (index < index_) {
      index_ = index;
      failure_ = std::move(failure);
    }
  }

  explicit operator bool() const { return failure_ != nullptr; }
  // The index of the failed task; kNone when none failed.
  std::size_t index() const { return index_; }
  const std::exception_ptr& exception() const { return failure_; }
  // Raises the failure; nothing when none failed.
  void raise() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::size_t index_ = kNone;
  std::exception_ptr failure_;
};

class OrderedTasks {
 public:
  // On `threads` threads in all, the calling thread included (0 counts as 1). The
  // worker threads are started by the first run that has work for them.
  explicit OrderedTasks(unsigned threads) : threads_(std::max(threads, 1u)) {}

  unsigned threadCount() const { return threads_; }

  // Runs task(i) once for every i in [0, count) and returns once all have run, with the
  // failure of the lowest failing index. The tasks are spread over the threads; with
  // one thread or one task they run here, in index order. Whatever a task throws
  // (std::bad_alloc too) is caught and kept.
  template <typename Task>
  [[nodiscard]] FirstFailure runAll(std::size_t count, Task&& task) {
    return runAllPinned(0, count, std::forward<Task>(task));
  }

  // runAll, then its failure raised.
  template <typename Task>
  void run(std::size_t count, Task&& task) {
    runAll(count, std::forward<Task>(task)).raise();
  }

  // run, each task i below `pinned` (at most threadCount()) on the same thread at every
  // run that pins it, so that what it works on stays in that thread's caches.
  template <typename Task>
  void runPinned(std::size_t pinned, std::size_t count, Task&& task) {
    runAllPinned(pinned, count, std::forward<Task>(task)).raise();
  }

  // The results of task(i) for every i in [0, count), in index order; the failure of
  // the lowest failing index raised.
  template <typename Task>
  auto collect(std::size_t count, Task&& task);

  // Runs work(item, task) for every item in [0, count), the items cut into tasks of
  // `itemsPerTask` consecutive ones, numbered from 0, each task's items in order on one
  // thread (so a task may keep scratch of its own by its number). A task stops at its
  // first failing item; the failure of the lowest failing item is returned.
  template <typename Work>
  [[nodiscard]] FirstFailure forEachItemAll(std::size_t count, std::size_t itemsPerTask, Work&& work);

  // forEachItemAll, then its failure raised.
  template <typename Work>
  void forEachItem(std::size_t count, std::size_t itemsPerTask, Work&& work) {
    forEachItemAll(count, itemsPerTask, std::forward<Work>(work)).raise();
  }

  // The tasks that `count` items make, `itemsPerTask` in each.
  static std::size_t taskCount(std::size_t count, std::size_t itemsPerTask) {
    return (count + itemsPerTask - 1) / itemsPerTask;
  }

 private:
  template <typename Task>
  FirstFailure runAllPinned(std::size_t pinned, std::size_t count, Task&& task);

  // Runs guarded(i, keep) for every i in [0, count), the first `pinned` on their threads:
  // a task that catches its own failures and hands each to keep(index, failure).
  template <typename Guarded>
  FirstFailure runKeeping(std::size_t count, Guarded&& guarded, std::size_t pinned = 0);

  unsigned threads_;
  std::unique_ptr<WorkerPool> pool_;  // once a run needs it
};

// Tasks started one after another, run on worker threads several at once (each task
// whole on one thread), and awaited in the order in which they were started: the
// results a stage hands out come in its order, while a task that takes long (or whose
// thread is held up) delays only the tasks awaited after it, never the start of later
// ones. With one thread, or where the system starts none, every task runs in start(), on
// the calling thread; where it starts fewer than asked, the tasks share those.
class TaskPipeline {
 public:
  // On `threads` worker threads (0 counts as 1), started by the first task that needs one.
  explicit TaskPipeline(unsigned threads) : threads_(std::max(threads, 1u)) {}
  // Waits for the tasks that have begun; those that have not are dropped.
  ~TaskPipeline();
  TaskPipeline(const TaskPipeline&) = delete;
  TaskPipeline& operator=(const TaskPipeline&) = delete;

  unsigned threadCount() const { return threads_; }

  // Starts the task, which must not throw (it keeps its failures where its results go).
  void start(std::function<void()> task);
  // Waits until the oldest task started and not yet awaited has run; it is then awaited.
  void awaitOldest();
  // The tasks started and not yet awaited.
  std::size_t started() const { return started_; }

 private:
  struct Slot {
    std::function<void()> task;
    bool done = false;
  };

  void work();

  unsigned threads_;
  bool workersStarted_ = false;
  std::size_t started_ = 0;
  std::mutex mutex_;
  std::condition_variable taskWaiting_;
  std::condition_variable taskDone_;
  std::deque<Slot> slots_;  // not yet awaited, oldest first
  std::size_t taken_ = 0;   // the slots that a thread has taken, from the first
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

// ---- template definitions ----

template <typename Guarded>
FirstFailure OrderedTasks::runKeeping(std::size_t count, Guarded&& guarded, std::size_t pinned) {
  FirstFailure first;
  if (threads_ == 1 || count <= 1) {
    // The tasks after a failure would not change the outcome.
    const auto keep = [&first](std::size_t index, std::exception_ptr failure) {
      first.keep(index, std::move(failure));
    };
    for (std::size_t i = 0; i < count && !first; ++i) guarded(i, keep);
    return first;
  }
  std::mutex failureMutex;
  const auto keep = [&](std::size_t index, std::exception_ptr failure) {
    const std::lock_guard lock(failureMutex);
    first.keep(index, std::move(failure));
  };
  if (!pool_) pool_ = std::make_unique<WorkerPool>(threads_);
  pool_->run(pinned, count, [&](std::size_t i) { guarded(i, keep); });
  return first;
}

template <typename Task>
FirstFailure OrderedTasks::runAllPinned(std::size_t pinned, std::size_t count, Task&& task) {
  return runKeeping(
      count,
      [&](std::size_t i, const auto& keep) {
        try {
          task(i);
        } catch (...) {
          keep(i, std::current_exception());
        }
      },
      pinned);
}

template <typename Task>
auto OrderedTasks::collect(std::size_t count, Task&& task) {
  using Result = std::invoke_result_t<Task&, std::size_t>;
  // Results that have a default value are put in their places straight away (a bool of
  // std::vector<bool> would share its byte with others).
  if constexpr (std::is_default_constructible_v<Result> && !std::is_same_v<Result, bool>) {
    std::vector<Result> results(count);
    run(count, [&](std::size_t i) { results[i] = task(i); });
    return results;
  } else {
    std::vector<std::optional<Result>> slots(count);
    run(count, [&](std::size_t i) { slots[i].emplace(task(i)); });
    std::vector<Result> results;
    results.reserve(count);
    for (std::optional<Result>& slot : slots) results.push_back(std::move(*slot));
    return results;
  }
}

template <typename Work>
FirstFailure OrderedTasks::forEachItemAll(std::size_t count, std::size_t itemsPerTask, Work&& work) {
  return runKeeping(taskCount(count, itemsPerTask), [&](std::size_t t, const auto& keep) {
    const std::size_t end = std::min(count, (t + 1) * itemsPerTask);
    for (std::size_t i = t * itemsPerTask; i < end; ++i) {
      try {
        work(i, t);
      } catch (...) {
        keep(i, std::current_exception());
        return;
      }
    }
  });
}

}  // namespace vantu::support
