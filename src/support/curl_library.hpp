#pragma once

// libcurl, opened on the first HTTP transfer of a run: its functions, with the types of
// curl/curl.h, taken from the shared library "libcurl.so.4".

#include <curl/curl.h>

namespace vantu::support {

struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_free) free;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_pause) easy_pause;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_cleanup) multi_cleanup;
};

// libcurl, loaded and globally initialised once, on the first call (from any thread).
// Throws LibraryNotLoaded (support/shared_library.hpp) when the library or one of its
// functions cannot be loaded; a later call tries again.
const CurlLibrary& curlLibrary();

// The functions of the libcurl with this soname, opened now (and never closed).
CurlLibrary loadCurlLibrary(const char* soname);

}  // namespace vantu::support
