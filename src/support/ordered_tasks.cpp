/*
 * Tasks pass through one queue guarded by mutex_: start() appends a slot, workers take slots in
 * order by advancing taken_, and awaitOldest() pops the front one once it is done.
 */
#include "support/ordered_tasks.hpp"

#include "support/thread_start.hpp"

namespace vantu::support {

TaskPipeline::~TaskPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    // Slots already taken stay, since their threads still write to them; taken_ now equals the
    // size, so idle workers return.
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(taken_), slots_.end());
  }
  taskWaiting_.notify_all();
  workers_.clear();
}

void TaskPipeline::start(std::function<void()> task) {
  ++started_;
  if (threads_ > 1 && !workersStarted_) {
    // As many of the threads as the system starts.
    workersStarted_ = true;
    startThreads(workers_, threads_, [this](unsigned) { work(); });
  }
  if (workers_.empty()) {
    // One thread, or the system started none: the task runs here.
    task();
    slots_.push_back(Slot{nullptr, true});
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    slots_.push_back(Slot{std::move(task), false});
  }
  taskWaiting_.notify_one();
}

void TaskPipeline::awaitOldest() {
  std::unique_lock lock(mutex_);
  // Needs a task not yet awaited, as front() requires a slot.
  taskDone_.wait(lock, [this] { return slots_.front().done; });
  slots_.pop_front();
  // Popping shifts the indexes: with 3 taken, the next untaken slot moves from 3 to 2.
  if (!workers_.empty()) --taken_;
  --started_;
}

void TaskPipeline::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    taskWaiting_.wait(lock, [this] { return stopping_ || taken_ < slots_.size(); });
    if (taken_ == slots_.size()) return;
    // The reference outlives the unlock: a deque's push_back and pop_front leave references to
    // other elements valid.
    Slot& slot = slots_[taken_++];
    lock.unlock();
    slot.task();
    lock.lock();
    slot.done = true;
    taskDone_.notify_all();
  }
}

}  // namespace vantu::support
