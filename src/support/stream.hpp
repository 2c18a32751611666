#pragma once

// Pull streams: every stage of the program's pipelines (bytes to lines, lines to items,
// items to records) hands out its elements one at a time, only when asked.

#include <memory>
#include <optional>

namespace vantu::support {

// `next()` gives the next element, or nothing at the end (and nothing ever after). A
// stage owns the stages it pulls from and what it opened (a file, a decoder, a
// connection) and releases them in its destructor, so an early stop or an exception
// frees everything on the way out.
//
// An element may be a view into the stream's own storage, such as a line that is a
// view into the chunk just read: it stays valid until the next call of `next()` or the
// end of the stream. A consumer that keeps it longer keeps a copy.
template <typename T>
class Stream {
 public:
  virtual ~Stream() = default;
  virtual std::optional<T> next() = 0;
};

template <typename T>
using StreamPtr = std::unique_ptr<Stream<T>>;

}  // namespace vantu::support
