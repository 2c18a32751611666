/*
 * Gives evaluation tests real files to work on. A TempDirectory owns a fresh directory;
 * challengeOf and lineSourcesOf write the texts of a TestSet into it and build the source
 * descriptions from the resulting paths. The directory must therefore outlive whatever reads those
 * sources, and since the file names are fixed, a second set in the same directory overwrites the
 * first.
 */
#pragma once

// Small test sets written to a fresh temporary directory, and their line sources.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "vantu/data_source.hpp"
#include "vantu/evaluation_scheme.hpp"
#include "vantu/line_source.hpp"
#include "vantu/metric.hpp"

namespace vantu::testing {

class TempDirectory {
 public:
  TempDirectory() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the directories within
    // one.
    path_ = std::filesystem::temp_directory_path() /
            ("vantu-evaluation-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a killed earlier run may have left a directory of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDirectory() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the program.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the directory while the other object still uses it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `contents` to the relative path, creating its directories.
  std::string write(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

// One test set: expected and output texts and, when given, the input text.
struct TestSet {
  std::string expected;
  std::string output;
  std::optional<std::string> input = std::nullopt;
};

inline ChallengeDataSource challengeOf(const TempDirectory& dir, const TestSet& set) {
  ChallengeDataSource challenge;
  challenge.challengeDataSourceInput =
      set.input ? SmartSourceSpec{FilePathSpec{dir.write("in.tsv", *set.input)}} : SmartSourceSpec{NoSource{}};
  challenge.challengeDataSourceExpected = FilePathSpec{dir.write("expected.tsv", set.expected)};
  challenge.challengeDataSourcePreprocess = [](const std::string& text) { return text; };
  challenge.challengeDataSourceFilter = NoFilter{};
  return challenge;
}

inline LineSourcesSpecification lineSourcesOf(const TempDirectory& dir, const TestSet& set) {
  const ChallengeDataSource challenge = challengeOf(dir, set);
  return dataSourceLineSources(DataSource{challenge, FilePathSpec{dir.write("out.tsv", set.output)}});
}

inline Metric metricNamed(const std::string& text) { return readMetricOptionScheme(text).metric(); }

}  // namespace vantu::testing
