#pragma once

// A shared library opened when a run first needs it and kept open to the end of the
// process, with its functions taken by name into typed pointers. Libraries that only a
// few runs use (HTTP, charts) are opened this way, so that the other runs never pay for
// loading them and everything they depend on.

#include <stdexcept>
#include <string>

namespace vantu::support {

// A library or one of its functions that cannot be loaded; the message names the library
// and gives the loader's reason.
class LibraryNotLoaded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SharedLibrary {
 public:
  // Opens the library by its soname, resolving all its symbols now; throws
  // LibraryNotLoaded.
  explicit SharedLibrary(std::string soname);

  // Sets `target` to the library's function `name`; throws LibraryNotLoaded.
  template <typename Function>
  void bind(Function*& target, const char* name) const {
    target = reinterpret_cast<Function*>(address(name));
  }

 private:
  void* address(const char* name) const;

  std::string soname_;
  void* handle_;  // never closed: the functions stay in use to the end of the run
};

}  // namespace vantu::support
