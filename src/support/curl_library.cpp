/*
 * Looks up libcurl's functions by name in the shared library; loadCurlLibrary only fills the
 * table, while curlLibrary also runs global_init and keeps the result for the process.
 */
#include "support/curl_library.hpp"

#include "support/shared_library.hpp"

namespace vantu::support {

CurlLibrary loadCurlLibrary(const char* soname) {
  const SharedLibrary library(soname);
  CurlLibrary curl{};
#define VANTU_BIND_CURL(function) library.bind(curl.function, "curl_" #function)
  VANTU_BIND_CURL(global_init);
  VANTU_BIND_CURL(free);
  VANTU_BIND_CURL(url);
  VANTU_BIND_CURL(url_set);
  VANTU_BIND_CURL(url_get);
  VANTU_BIND_CURL(url_cleanup);
  VANTU_BIND_CURL(easy_init);
  VANTU_BIND_CURL(easy_setopt);
  VANTU_BIND_CURL(easy_perform);
  VANTU_BIND_CURL(easy_pause);
  VANTU_BIND_CURL(easy_getinfo);
  VANTU_BIND_CURL(easy_strerror);
  VANTU_BIND_CURL(easy_cleanup);
  VANTU_BIND_CURL(multi_init);
  VANTU_BIND_CURL(multi_add_handle);
  VANTU_BIND_CURL(multi_remove_handle);
  VANTU_BIND_CURL(multi_perform);
  VANTU_BIND_CURL(multi_poll);
  VANTU_BIND_CURL(multi_info_read);
  VANTU_BIND_CURL(multi_cleanup);
#undef VANTU_BIND_CURL
  return curl;
}

const CurlLibrary& curlLibrary() {
  // The global initialisation is part of the static's own initialiser, so threads that arrive
  // during the first call wait, and none gets the table before global_init has returned.
  static const CurlLibrary curl = [] {
    CurlLibrary loaded = loadCurlLibrary("libcurl.so.4");
    loaded.global_init(CURL_GLOBAL_DEFAULT);
    return loaded;
  }();
  return curl;
}

}  // namespace vantu::support
