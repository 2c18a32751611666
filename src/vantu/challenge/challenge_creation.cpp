#include "vantu/challenge/challenge_creation.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/sources/smart_source.hpp"
#include "support/file_output.hpp"
#include "support/utf8.hpp"
#include "vantu/challenge/sample_challenge_readme.hpp"
#include "vantu/inputs/options.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTrainDirectory = "train";
constexpr std::string_view kDevDirectory = "dev-0";
constexpr std::string_view kGitignoreFile = ".gitignore";
constexpr std::string_view kReadmeFile = "README.md";
constexpr std::string_view kInHeaderFile = "in-header.tsv";
constexpr std::string_view kOutHeaderFile = "out-header.tsv";
constexpr std::string_view kLanguageModelTrainFile = "train.tsv";

// ---- what is written where ----

struct ChallengeFile {
  std::string path;
  std::string contents;
};

// The directories and files of a challenge, in the order in which they are created.
struct ChallengePlan {
  std::vector<std::string> directories;
  std::vector<ChallengeFile> files;
};

std::string joined(const std::string& directory, std::string_view name) {
  return joinPath(directory, std::string(name));
}

// A word of config.txt that reads back as `text`: every white-space character is preceded
// by a backslash.
std::string configWord(std::string_view text) {
  std::string word;
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t start = position;
    if (support::isWordSeparatorSpace(support::decodeUtf8At(text, position))) word += '\\';
    word.append(text.substr(start, position - start));
  }
  return word;
}

std::string headerLine(const ColumnNames& columns) {
  std::string line;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line += '\t';
    line += columns[i];
  }
  return line + "\n";
}

// The hashed language-model metrics keep their training corpus whole; the inner metric of
// Mean plays no part in this.
bool keepsTrainingCorpusWhole(const Metric& mainMetric) {
  return std::holds_alternative<LogLossHashed>(mainMetric) ||
         std::holds_alternative<LikelihoodHashed>(mainMetric);
}

// Training lines hold the expected output in their first field and the input after it.
void addTrainingFiles(ChallengePlan& plan, const std::string& trainDirectory,
                      const std::string& expectedFile, const Metric& mainMetric,
                      const SampleChallengeData& sample) {
  if (keepsTrainingCorpusWhole(mainMetric)) {
    plan.files.push_back({joined(trainDirectory, kLanguageModelTrainFile), std::string(sample.train)});
    return;
  }
  std::string inputs;
  std::string expected;
  for (const std::string_view line : support::splitLines(sample.train)) {
    const std::size_t tab = line.find('\t');
    expected.append(line.substr(0, tab)) += '\n';
    if (tab != std::string_view::npos) inputs.append(line.substr(tab + 1));
    inputs += '\n';
  }
  plan.files.push_back({joined(trainDirectory, defaultInputFile), std::move(inputs)});
  plan.files.push_back({joined(trainDirectory, expectedFile), std::move(expected)});
}

ChallengePlan planChallenge(bool withDataFiles, const std::string& directory,
                            const VantuSpecification& specification) {
  const Metric metric = mainMetric(specification);
  const std::optional<SampleChallengeData> sample = sampleChallengeData(metric);
  if (!sample) {
    throw ChallengeCreationError("No sample challenge data for metric " + showMetric(metric));
  }
  const std::string& testName = specification.testName;
  if (testName.empty()) throw ChallengeCreationError("The test name must not be empty");
  const std::string trainDirectory = joined(directory, kTrainDirectory);
  const std::string devDirectory = joined(directory, kDevDirectory);
  const std::string testDirectory = joinPath(directory, testName);
  const std::string& expectedFile = specification.expectedFile;

  ChallengePlan plan;
  plan.directories = {directory, trainDirectory, devDirectory, testDirectory};
  plan.files.push_back({joined(directory, kGitignoreFile), std::string(gitignoreContents())});
  plan.files.push_back({joined(directory, kReadmeFile), readmeContents(metric, testName)});
  plan.files.push_back(
      {joined(directory, configFileName),
       configContents(testName, specification.metrics.all(), specification.formattingOptions, *sample)});
  if (sample->inHeader) plan.files.push_back({joined(directory, kInHeaderFile), headerLine(*sample->inHeader)});
  if (sample->outHeader) plan.files.push_back({joined(directory, kOutHeaderFile), headerLine(*sample->outHeader)});
  if (!withDataFiles) return plan;
  addTrainingFiles(plan, trainDirectory, expectedFile, metric, *sample);
  plan.files.push_back({joined(devDirectory, defaultInputFile), std::string(sample->devIn)});
  plan.files.push_back({joinPath(devDirectory, expectedFile), std::string(sample->devExpected)});
  plan.files.push_back({joined(testDirectory, defaultInputFile), std::string(sample->testIn)});
  plan.files.push_back({joinPath(testDirectory, expectedFile), std::string(sample->testExpected)});
  return plan;
}

// ---- the file system ----

enum class Entry { None, Directory, Other };

// What stands at a path; a symbolic link counts as what it leads to, a dangling one as
// Other. A failing test counts as nothing there.
Entry entryAt(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return Entry::None;
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) return Entry::Other;
  return S_ISDIR(status.st_mode) ? Entry::Directory : Entry::Other;
}

[[noreturn]] void failOnPath(std::string_view action, const std::string& path, int error) {
  throw ChallengeCreationError(std::string(action) + " `" + path + "`: " + std::strerror(error));
}

constexpr std::string_view kCannotCreateDirectory = "Cannot create directory";
constexpr std::string_view kCannotCreateFile = "Cannot create file";

void makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return;
  const int error = errno;
  if (error == EEXIST && entryAt(path) == Entry::Directory) return;
  failOnPath(kCannotCreateDirectory, path, error);
}

void writeNewFile(const ChallengeFile& file) {
  const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error != EEXIST) failOnPath(kCannotCreateFile, file.path, error);
    if (entryAt(file.path) == Entry::Directory) failOnPath(kCannotCreateFile, file.path, EISDIR);
    throw VantuException(failure::FileAlreadyThere{file.path});
  }
  if (const int error = support::writeAllAndClose(fd, file.contents); error != 0) {
    ::unlink(file.path.c_str());
    failOnPath("Cannot write file", file.path, error);
  }
}

// ---- the checks made before anything is created ----

// The path without "." and ".." steps and without a final "/"; "." for the current
// directory.
fs::path normalPath(const std::string& path) {
  fs::path normal = fs::path(path).lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal.empty() ? fs::path(".") : normal;
}

fs::path parentPath(const fs::path& normal) {
  const fs::path parent = normal.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// No file may be planned twice or where a directory of the challenge goes (a test name
// "dev-0" or "train", an expected file named "in.tsv", ...).
void checkNoPathIsPlannedTwice(const ChallengePlan& plan) {
  std::set<fs::path> taken;
  for (const std::string& directory : plan.directories) taken.insert(normalPath(directory));
  for (const ChallengeFile& file : plan.files) {
    if (!taken.insert(normalPath(file.path)).second) {
      throw ChallengeCreationError("Two parts of the challenge would have the same path: `" +
                                   file.path + std::string(backtickText));
    }
  }
}

// A path can be created when its parent is a directory already or one made before it.
bool parentWillBeThere(const fs::path& normal, const std::set<fs::path>& madeBefore) {
  const fs::path parent = parentPath(normal);
  return madeBefore.count(parent) > 0 || entryAt(parent.string()) == Entry::Directory;
}

void checkEverythingCanBeCreated(const ChallengePlan& plan) {
  std::set<fs::path> directories;
  for (const std::string& directory : plan.directories) {
    const fs::path normal = normalPath(directory);
    switch (entryAt(directory)) {
      case Entry::Directory:
        break;
      case Entry::Other:
        failOnPath(kCannotCreateDirectory, directory, EEXIST);
      case Entry::None:
        if (!parentWillBeThere(normal, directories)) failOnPath(kCannotCreateDirectory, directory, ENOENT);
        break;
    }
    directories.insert(normal);
  }
  for (const ChallengeFile& file : plan.files) {
    switch (entryAt(file.path)) {
      case Entry::Directory:
        failOnPath(kCannotCreateFile, file.path, EISDIR);
      case Entry::Other:
        throw VantuException(failure::FileAlreadyThere{file.path});
      case Entry::None:
        if (!parentWillBeThere(normalPath(file.path), directories)) {
          failOnPath(kCannotCreateFile, file.path, ENOENT);
        }
        break;
    }
  }
}

}  // namespace

void createChallenge(bool withDataFiles, const std::string& directory,
                     const VantuSpecification& specification) {
  const ChallengePlan plan = planChallenge(withDataFiles, directory, specification);
  checkNoPathIsPlannedTwice(plan);
  checkEverythingCanBeCreated(plan);
  for (const std::string& path : plan.directories) makeDirectory(path);
  for (const ChallengeFile& file : plan.files) writeNewFile(file);
}

std::string configContents(std::string_view testName, const std::vector<EvaluationScheme>& schemes,
                           const FormattingOptions& formatting, const SampleChallengeData& sample) {
  std::vector<std::string> optionTexts;
  for (const EvaluationScheme& scheme : schemes) {
    optionTexts.push_back("--metric " + configWord(showEvaluationScheme(scheme)));
  }
  if (testName != defaultTestName) optionTexts.push_back(" --test-name " + configWord(testName));
  if (formatting.decimalPlaces) optionTexts.push_back("--precision " + std::to_string(*formatting.decimalPlaces));
  if (formatting.asPercentage) optionTexts.push_back("--show-as-percentage");
  if (sample.inHeader) optionTexts.push_back(" --in-header " + std::string(kInHeaderFile));
  if (sample.outHeader) optionTexts.push_back(" --out-header " + std::string(kOutHeaderFile));
  std::string text;
  for (std::size_t i = 0; i < optionTexts.size(); ++i) {
    if (i > 0) text += ' ';
    text += optionTexts[i];
  }
  return text;
}

}  // namespace vantu
