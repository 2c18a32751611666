#pragma once

// Threads started where the system may refuse another one (a limit on processes, no
// room for a stack): the work goes on with the threads that did start, down to the
// calling thread alone, and gives the same result.
//
// For the tests, VANTU_TEST_THREAD_STARTS=N lets the first N starts of the process
// succeed and refuses every later one as the system would.

#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vantu::support {

// The run could not go on without a thread that the system refused to start.
class ThreadStartFailure : public std::runtime_error {
 public:
  explicit ThreadStartFailure(int error);
};

namespace thread_start_detail {
// Whether the test limit leaves room for one more start (and takes it).
bool startAllowed();
}  // namespace thread_start_detail

// The test limit set from here on: `starts` more thread starts succeed, every later one is
// refused; a negative count lifts the limit.
void limitThreadStartsForTesting(long long starts);

// Starts `thread` (a std::thread or std::jthread) running `work`: false, with `thread`
// left as it was, when the system has no resources for another thread. Other failures
// (std::bad_alloc) are raised.
template <typename Thread, typename Work>
bool tryStartThread(Thread& thread, Work&& work) {
  if (!thread_start_detail::startAllowed()) return false;
  try {
    thread = Thread(std::forward<Work>(work));
    return true;
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::resource_unavailable_try_again) throw;
    return false;
  }
}

// Starts `count` more threads into `threads`, the k-th running body(k), for as long as
// the system starts them: fewer where it refuses one.
template <typename Body>
void startThreads(std::vector<std::jthread>& threads, unsigned count, const Body& body) {
  threads.reserve(threads.size() + count);  // then adding a started thread cannot fail
  for (unsigned k = 0; k < count; ++k) {
    std::jthread thread;
    if (!tryStartThread(thread, [body, k] { body(k); })) return;
    threads.push_back(std::move(thread));
  }
}

}  // namespace vantu::support
