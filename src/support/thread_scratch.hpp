#pragma once

// Scratch objects of a thread: made at their first use on the thread, ended with it.
//
// A thread_local object with a destructor asks the C library, at its first use on each
// thread, for memory to note the destructor in, and the library ends the process when it
// finds none. threadScratch keeps only a pointer in thread-local storage, which has no
// destructor, and hands the object to a POSIX thread key, which ends it when the thread
// ends: a thread that runs out of memory at the first use gets std::bad_alloc, which it
// reports as any other want of memory, and the next use tries again.

#include <pthread.h>

#include <memory>
#include <new>

namespace vantu::support {

namespace thread_scratch_detail {

template <typename T>
void endScratch(void* scratch) {
  delete static_cast<T*>(scratch);
}

// One key for each scratch, made at its first use on any thread.
template <typename T, typename Tag>
pthread_key_t scratchKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    if (pthread_key_create(&made, endScratch<T>) != 0) throw std::bad_alloc();
    return made;
  }();
  return key;
}

template <typename T, typename Tag>
T* newScratch() {
  const pthread_key_t key = scratchKey<T, Tag>();
  auto scratch = std::make_unique<T>();
  if (pthread_setspecific(key, scratch.get()) != 0) throw std::bad_alloc();
  return scratch.release();
}

}  // namespace thread_scratch_detail

// This thread's object of type T, value-initialised at its first use here; `Tag` tells
// apart scratches of one type.
template <typename T, typename Tag = T>
T& threadScratch() {
  thread_local T* scratch = nullptr;
  if (scratch == nullptr) scratch = thread_scratch_detail::newScratch<T, Tag>();
  return *scratch;
}

}  // namespace vantu::support
