/*
 * Opens a library through the dynamic loader and looks up its functions, turning a null handle or
 * address into an exception with the loader's reason.
 */
#include "support/shared_library.hpp"

#include <dlfcn.h>

#include <utility>

namespace vantu::support {

namespace {

[[noreturn]] void failLoading(const std::string& soname) {
  const char* reason = ::dlerror();
  throw LibraryNotLoaded("Cannot load " + soname + ": " + (reason != nullptr ? reason : "unknown error"));
}

}  // namespace

// `soname_` is declared before `handle_`, so dlopen already reads the moved-in name.
SharedLibrary::SharedLibrary(std::string soname)
    : soname_(std::move(soname)), handle_(::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) failLoading(soname_);
}

void* SharedLibrary::address(const char* name) const {
  ::dlerror();  // the reason given must be this lookup's
  void* found = ::dlsym(handle_, name);
  if (found == nullptr) failLoading(soname_);
  return found;
}

}  // namespace vantu::support
