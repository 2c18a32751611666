#pragma once

// A private scratch directory in the system's temporary directory, removed on every way
// out: when the object goes (normally or by an exception) and when the process is ended
// by a signal while it exists (any catchable signal whose default action ends the
// process: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, the real-time signals, ...;
// a signal that has a handler of its own or is ignored is left as it is). A signal at
// any moment, on any thread, leaves nothing of it behind, provided its entries are made
// through it (makeDirectory, createFile), a few at most and one at a time, and the
// process still ends by that signal.

#include <string>
#include <string_view>

#include "support/file_sink.hpp"

namespace vantu::support {

// The system's temporary directory: $TMPDIR, or "/tmp" when it is unset or empty, in its
// canonical form (absolute, symbolic links resolved). Throws OutputError when it cannot
// be resolved.
std::string systemTemporaryDirectory();

class TemporaryDirectory {
 public:
  // Creates `<systemTemporaryDirectory()>/<namePrefix>XXXXXX` with an unpredictable
  // suffix, accessible to its owner only (mkdtemp). Throws OutputError. At most one
  // exists at a time.
  explicit TemporaryDirectory(std::string_view namePrefix);
  // Removes the directory with everything in it; errors are ignored.
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }

  // Makes a directory (a path relative to this one). Throws OutputError.
  void makeDirectory(std::string_view relativePath);
  // Creates a new file (a path relative to this one) and returns the sink that writes it.
  // Throws OutputError.
  FileSink createFile(std::string_view relativePath);

 private:
  std::string path_;
};

}  // namespace vantu::support
