#include "support/worker_pool.hpp"

#include <algorithm>

#include "support/thread_start.hpp"

namespace vantu::support {

WorkerPool::WorkerPool(unsigned threads) {
  try {
    pinnedRun_.assign(std::max(threads, 1u), 0);
    // Where the system refuses some, the pool works with those it has.
    startThreads(workers_, threads > 1 ? threads - 1 : 0, [this](unsigned k) { work(k + 1); });
  } catch (...) {
    // No memory for a thread: the ones started are stopped before the condition
    // variables they wait on go.
    stopWorkers();
    throw;
  }
}

WorkerPool::~WorkerPool() { stopWorkers(); }

void WorkerPool::stopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined here, before the mutex and the condition variables that they use go (a worker
  // may still be signalling the end of the last batch).
  workers_.clear();
}

void WorkerPool::run(std::size_t pinned, std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  {
    const std::lock_guard lock(mutex_);
    task_ = &task;
    count_ = count;
    pinned_ = std::min({pinned, count, std::size_t{threadCount()}});
    nextTask_ = pinned_;
    unfinished_ = count;
    ++generation_;
  }
  wake_.notify_all();
  runShare(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return unfinished_ == 0; });
  task_ = nullptr;
}

// Takes tasks of the current batch until none is left: the thread's pinned task first,
// if the batch has one, then the shared ones, a few at a time.
void WorkerPool::runShare(unsigned thread) {
  while (true) {
    std::size_t first = 0;
    std::size_t last = 0;
    const std::function<void(std::size_t)>* task = nullptr;
    {
      const std::lock_guard lock(mutex_);
      if (task_ == nullptr) return;
      if (thread < pinned_ && pinnedRun_[thread] != generation_) {
        pinnedRun_[thread] = generation_;
        first = thread;
        last = thread + 1;
      } else {
        if (nextTask_ == count_) return;
        // Enough tasks per take that the lock is rare, few enough that the threads share
        // evenly.
        const std::size_t perTake = std::max<std::size_t>(1, count_ / (8 * (workers_.size() + 1)));
        first = nextTask_;
        last = std::min(count_, first + perTake);
        nextTask_ = last;
      }
      task = task_;
    }
    for (std::size_t i = first; i < last; ++i) (*task)(i);
    finished(last - first);
  }
}

void WorkerPool::finished(std::size_t tasks) {
  bool allDone = false;
  {
    const std::lock_guard lock(mutex_);
    unfinished_ -= tasks;
    allDone = unfinished_ == 0;
  }
  if (allDone) done_.notify_all();
}

void WorkerPool::work(unsigned thread) {
  std::size_t seen = 0;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    runShare(thread);
  }
}

}  // namespace vantu::support
