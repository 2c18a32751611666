// Reads every line of a file through the evaluation's line source (bytes, decompression
// by content, lenient UTF-8, line splitting) and prints one summary line:
//   lines=N bytes=B seconds=S lines_per_second=L max_rss_kib=K
// Usage: read_lines_bench FILE

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "data/sources/smart_source.hpp"
#include "vantu/inputs/line_source.hpp"

namespace {

long maxResidentKibibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kibibytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    vantu::LineSource source = vantu::makeLineSource(vantu::FilePathSpec{argv[1]}, {});
    auto start = std::chrono::steady_clock::now();
    vantu::support::LineStreamPtr lines = source.lineStream();
    unsigned long long count = 0;
    unsigned long long bytes = 0;
    while (std::optional<std::string_view> line = lines->next()) {
      ++count;
      bytes += line->size() + 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("lines=%llu bytes=%llu seconds=%.3f lines_per_second=%.0f max_rss_kib=%ld\n", count, bytes,
                seconds, seconds > 0 ? static_cast<double>(count) / seconds : 0.0, maxResidentKibibytes());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "read_lines_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
