#include "support/curl_library.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/library_loading.hpp"
#include "support/shared_library.hpp"

namespace vantu::support {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CurlLibraryTest, AMissingLibraryIsNamedWithTheLoadersReason) {
  vantu::testing::expectMissingLibraryNamed(loadCurlLibrary, "libcurl.so.no-such-version");
}

TEST(CurlLibraryTest, AMissingFunctionIsNamedWithTheLoadersReason) {
  const SharedLibrary library("libcurl.so.4");
  void (*function)() = nullptr;
  try {
    library.bind(function, "curl_no_such_function");
    FAIL() << "bound a function that does not exist";
  } catch (const LibraryNotLoaded& e) {
    EXPECT_THAT(e.what(), StartsWith("Cannot load libcurl.so.4: "));
    EXPECT_THAT(e.what(), HasSubstr("curl_no_such_function"));
  }
  EXPECT_EQ(function, nullptr);
}

// Transfers through the loaded functions are tested with a local server in
// http_client_test; this checks the functions that need none.
TEST(CurlLibraryTest, TheLoadedFunctionsWork) {
  const CurlLibrary& curl = curlLibrary();
  EXPECT_EQ(&curl, &curlLibrary());
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl.url(), curl.url_cleanup);
  ASSERT_EQ(curl.url_set(url.get(), CURLUPART_URL, "HTTPS://example.org/a", 0), CURLUE_OK);
  char* host = nullptr;
  ASSERT_EQ(curl.url_get(url.get(), CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "example.org");
  curl.free(host);
  EXPECT_STREQ(curl.easy_strerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
}

}  // namespace
}  // namespace vantu::support
