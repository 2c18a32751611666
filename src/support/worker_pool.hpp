#pragma once

// A fixed set of worker threads that run the tasks of one batch together with the
// calling thread, for work whose result does not depend on the order in which its tasks
// run. The stages use it through OrderedTasks (support/ordered_tasks.hpp), which catches
// what the tasks throw.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantu::support {

class WorkerPool {
 public:
  // A pool of `threads` threads in all: the calling thread and threads - 1 workers,
  // started now and stopped by the destructor; fewer (down to the calling thread alone)
  // where the system refuses to start more.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads in all, the calling thread included: those that started.
  unsigned threadCount() const { return static_cast<unsigned>(workers_.size() + 1); }

  // Runs task(i) once for every i in [0, count), spread over the threads, and returns
  // when all have run. The tasks must not throw.
  void run(std::size_t count, const std::function<void(std::size_t)>& task) { run(0, count, task); }
  // The same, task i < `pinned` (at most the threads) on thread i, the calling thread being
  // thread 0: the work of such a task stays on one thread from run to run.
  void run(std::size_t pinned, std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void work(unsigned thread);
  void runShare(unsigned thread);
  void finished(std::size_t tasks);
  void stopWorkers();

  std::vector<std::jthread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0;
  std::size_t nextTask_ = 0;     // the next task to hand out
  std::size_t pinned_ = 0;       // the tasks of the batch pinned to their threads
  std::vector<std::size_t> pinnedRun_;  // by thread: the last generation whose pinned task it took
  std::size_t unfinished_ = 0;   // tasks handed out or waiting, not yet run
  std::size_t generation_ = 0;   // one per call of run
  bool stopping_ = false;
};

}  // namespace vantu::support
