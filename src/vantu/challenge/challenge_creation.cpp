#include "vantu/challenge/challenge_creation.hpp"

#include <algorithm>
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

#include "support/descriptor.hpp"
#include "support/file_output.hpp"
#include "support/paths.hpp"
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

// A directory or file of the challenge: its path below the challenge directory ("" for
// the challenge directory itself) and the path by which messages name it (the challenge
// directory as the user gave it, joined with the first).
struct ChallengeEntry {
  std::string relative;
  std::string path;
};

struct ChallengeFile {
  ChallengeEntry entry;
  std::string contents;
};

// The directories and files of a challenge, in the order in which they are created.
struct ChallengePlan {
  std::string directory;
  std::vector<ChallengeEntry> directories;
  std::vector<ChallengeFile> files;

  ChallengeEntry entry(const std::string& relative) const { return {relative, support::joinPath(directory, relative)}; }
  void addFile(const std::string& relative, std::string contents) {
    files.push_back({entry(relative), std::move(contents)});
  }
};

std::string joined(const std::string& directory, std::string_view name) {
  return support::joinPath(directory, std::string(name));
}

// A word of config.txt that reads back as `text`: every white-space character is preceded
// by a backslash. A backslash escapes the character after it, so a value whose run of
// backslashes stands before white space or at its end can be written only when the run
// is even (each pair reads back as the two); `what` names the value when it cannot be
// written, or is no UTF-8 text (config.txt must be).
std::string configWord(std::string_view what, std::string_view text) {
  auto refuse = [&](std::string_view reason) {
    throw ChallengeCreationError("Cannot write the " + std::string(what) + " `" + std::string(text) +
                                 "` into config.txt: " + std::string(reason));
  };
  if (!support::isValidUtf8(text)) refuse("it is not UTF-8 text");
  std::string word;
  std::size_t backslashes = 0;
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t start = position;
    const char32_t c = support::decodeUtf8At(text, position);
    if (support::isWordSeparatorSpace(c)) {
      if (backslashes % 2 == 1) refuse("a backslash before white space would not read back");
      word += '\\';
    }
    backslashes = c == U'\\' ? backslashes + 1 : 0;
    word.append(text.substr(start, position - start));
  }
  if (backslashes % 2 == 1) refuse("a backslash at its end would not read back");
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
    plan.addFile(joined(trainDirectory, kLanguageModelTrainFile), std::string(sample.train));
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
  plan.addFile(joined(trainDirectory, defaultInputFile), std::move(inputs));
  plan.addFile(support::joinPath(trainDirectory, expectedFile), std::move(expected));
}

// The test directory and the expected files lie inside the challenge: no absolute path
// and no ".." step leads out of it.
void requireWithinChallenge(std::string_view what, const std::string& name) {
  const fs::path path(name);
  const bool leadsOut =
      path.is_absolute() || std::any_of(path.begin(), path.end(), [](const fs::path& step) { return step == ".."; });
  if (leadsOut) {
    throw ChallengeCreationError("The " + std::string(what) + " must be a path inside the challenge directory: `" +
                                 name + std::string(backtickText));
  }
}

// A challenge evaluates with every scheme of its config.txt: a Mean/ that evaluation
// refuses is refused here.
void requireEvaluableSchemes(const EvaluationSchemes& schemes) {
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    const EvaluationScheme& scheme = schemes.at(i);
    const auto* mean = std::get_if<Mean>(&scheme.metric());
    if (mean != nullptr && !meanIsDefinedFor(*mean->innerMetric)) {
      throw ChallengeCreationError("Cannot create a challenge for metric " + showMetric(scheme.metric()) + ": " +
                                   std::string(kMeanMetricNotDefined));
    }
  }
}

ChallengePlan planChallenge(bool withDataFiles, const std::string& directory,
                            const VantuSpecification& specification) {
  const Metric metric = mainMetric(specification);
  requireEvaluableSchemes(specification.metrics);
  const std::optional<SampleChallengeData> sample = sampleChallengeData(metric);
  if (!sample) {
    throw ChallengeCreationError("No sample challenge data for metric " + showMetric(metric));
  }
  const std::string& testName = specification.testName;
  if (testName.empty()) throw ChallengeCreationError("The test name must not be empty");
  const std::string& expectedFile = specification.expectedFile;
  requireWithinChallenge("test name", testName);
  requireWithinChallenge("expected file name", expectedFile);
  const std::string trainDirectory(kTrainDirectory);
  const std::string devDirectory(kDevDirectory);

  ChallengePlan plan;
  plan.directory = directory;
  plan.directories = {plan.entry(""), plan.entry(trainDirectory), plan.entry(devDirectory), plan.entry(testName)};
  plan.addFile(std::string(kGitignoreFile), std::string(gitignoreContents()));
  plan.addFile(std::string(kReadmeFile), readmeContents(metric, testName));
  plan.addFile(std::string(configFileName),
               configContents(testName, specification.metrics.all(), specification.formattingOptions, *sample));
  if (sample->inHeader) plan.addFile(std::string(kInHeaderFile), headerLine(*sample->inHeader));
  if (sample->outHeader) plan.addFile(std::string(kOutHeaderFile), headerLine(*sample->outHeader));
  if (!withDataFiles) return plan;
  addTrainingFiles(plan, trainDirectory, expectedFile, metric, *sample);
  plan.addFile(joined(devDirectory, defaultInputFile), std::string(sample->devIn));
  plan.addFile(support::joinPath(devDirectory, expectedFile), std::string(sample->devExpected));
  plan.addFile(joined(testName, defaultInputFile), std::string(sample->testIn));
  plan.addFile(support::joinPath(testName, expectedFile), std::string(sample->testExpected));
  return plan;
}

// ---- the file system ----

enum class Entry { None, Directory, Link, Other };
enum class Links { Followed, Seen };

// What stands at a path. With links followed, a symbolic link counts as what it leads
// to, a dangling one as Other; otherwise a link is a Link. A failing test counts as
// nothing there.
Entry entryAt(const std::string& path, Links links = Links::Followed) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return Entry::None;
  if (S_ISLNK(status.st_mode)) {
    if (links == Links::Seen) return Entry::Link;
    if (::stat(path.c_str(), &status) != 0) return Entry::Other;
  }
  return S_ISDIR(status.st_mode) ? Entry::Directory : Entry::Other;
}

[[noreturn]] void failOnPath(std::string_view action, const std::string& path, const std::string& reason) {
  throw ChallengeCreationError(std::string(action) + " `" + path + "`: " + reason);
}

[[noreturn]] void failOnPath(std::string_view action, const std::string& path, int error) {
  failOnPath(action, path, std::strerror(error));
}

// Nothing of the challenge is made through a symbolic link inside it, which could lead
// anywhere.
[[noreturn]] void failOnLink(std::string_view action, const std::string& path, const std::string& link) {
  const std::string what = link == path ? "it" : "`" + link + "`";
  failOnPath(action, path, what + " is a symbolic link, which is never followed");
}

constexpr std::string_view kCannotCreateDirectory = "Cannot create directory";
constexpr std::string_view kCannotCreateFile = "Cannot create file";

// The steps of a path below the challenge directory, without "." steps.
std::vector<std::string> stepsOf(const std::string& relative) {
  std::vector<std::string> steps;
  for (const fs::path& step : fs::path(relative)) {
    if (!step.empty() && step != ".") steps.push_back(step.string());
  }
  return steps;
}

// The opened challenge directory, below which everything else is made: every step is
// taken from the directory before it and never through a symbolic link.
class ChallengeRoot {
 public:
  explicit ChallengeRoot(const std::string& directory) : directory_(directory) {
    makeTopDirectory();
    root_ = support::Descriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_.isOpen()) failOnPath(kCannotCreateDirectory, directory, errno);
  }

  void makeDirectory(const ChallengeEntry& entry) const {
    std::vector<std::string> steps = stepsOf(entry.relative);
    if (steps.empty()) return;  // the challenge directory itself
    const std::string name = steps.back();
    steps.pop_back();
    const support::Descriptor parent = openDirectory(steps, kCannotCreateDirectory, entry.path);
    if (::mkdirat(parent.get(), name.c_str(), 0777) == 0) return;
    const int error = errno;
    if (error == EEXIST) {
      struct stat status {};
      if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(status.st_mode)) return;
        if (S_ISLNK(status.st_mode)) failOnLink(kCannotCreateDirectory, entry.path, entry.path);
      }
    }
    failOnPath(kCannotCreateDirectory, entry.path, error);
  }

  void writeNewFile(const ChallengeFile& file) const {
    std::vector<std::string> steps = stepsOf(file.entry.relative);
    if (steps.empty()) failOnPath(kCannotCreateFile, file.entry.path, EISDIR);
    const std::string name = steps.back();
    steps.pop_back();
    const support::Descriptor parent = openDirectory(steps, kCannotCreateFile, file.entry.path);
    // Created exclusively: an existing entry, a link included, is never written through.
    const int fd = ::openat(parent.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      if (error != EEXIST) failOnPath(kCannotCreateFile, file.entry.path, error);
      if (entryAt(file.entry.path) == Entry::Directory) failOnPath(kCannotCreateFile, file.entry.path, EISDIR);
      throw VantuException(failure::FileAlreadyThere{file.entry.path});
    }
    if (const int error = support::writeAllAndClose(fd, file.contents); error != 0) {
      ::unlinkat(parent.get(), name.c_str(), 0);
      failOnPath("Cannot write file", file.entry.path, error);
    }
  }

 private:
  void makeTopDirectory() const {
    if (::mkdir(directory_.c_str(), 0777) == 0) return;
    const int error = errno;
    if (error == EEXIST && entryAt(directory_) == Entry::Directory) return;
    failOnPath(kCannotCreateDirectory, directory_, error);
  }

  // The directory reached from the challenge directory by `steps`, each a directory that
  // is no symbolic link.
  support::Descriptor openDirectory(const std::vector<std::string>& steps, std::string_view action,
                                    const std::string& path) const {
    support::Descriptor current(::dup(root_.get()));
    std::string reached = directory_;
    for (const std::string& step : steps) {
      reached = support::joinPath(reached, step);
      support::Descriptor next(::openat(current.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.isOpen()) {
        const int error = errno;
        struct stat status {};
        if (::fstatat(current.get(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
          failOnLink(action, path, reached);
        }
        failOnPath(action, path, error);
      }
      current = std::move(next);
    }
    if (!current.isOpen()) failOnPath(action, path, errno);
    return current;
  }

  std::string directory_;
  support::Descriptor root_;
};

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
  for (const ChallengeEntry& directory : plan.directories) taken.insert(normalPath(directory.path));
  for (const ChallengeFile& file : plan.files) {
    if (!taken.insert(normalPath(file.entry.path)).second) {
      throw ChallengeCreationError("Two parts of the challenge would have the same path: `" +
                                   file.entry.path + std::string(backtickText));
    }
  }
}

// What stands at a path of the plan: the challenge directory is taken as the user named
// it, links followed; below it a symbolic link is seen as one.
Entry plannedEntryAt(const ChallengeEntry& entry) {
  return entryAt(entry.path, entry.relative.empty() ? Links::Followed : Links::Seen);
}

// A path can be created when its parent is a directory already or one made before it; a
// parent that is a symbolic link is refused.
void requireParent(const ChallengeEntry& entry, std::string_view action, const ChallengePlan& plan,
                   const std::set<fs::path>& madeBefore) {
  const fs::path parent = parentPath(normalPath(entry.path));
  if (madeBefore.count(parent) > 0) return;
  const bool belowChallenge = !entry.relative.empty() && parent != normalPath(plan.directory);
  switch (entryAt(parent.string(), belowChallenge ? Links::Seen : Links::Followed)) {
    case Entry::Directory:
      return;
    case Entry::Link:
      failOnLink(action, entry.path, parent.string());
    case Entry::None:
    case Entry::Other:
      failOnPath(action, entry.path, ENOENT);
  }
}

void checkEverythingCanBeCreated(const ChallengePlan& plan) {
  std::set<fs::path> directories;
  for (const ChallengeEntry& directory : plan.directories) {
    switch (plannedEntryAt(directory)) {
      case Entry::Directory:
        break;
      case Entry::Link:
        failOnLink(kCannotCreateDirectory, directory.path, directory.path);
      case Entry::Other:
        failOnPath(kCannotCreateDirectory, directory.path, EEXIST);
      case Entry::None:
        requireParent(directory, kCannotCreateDirectory, plan, directories);
        break;
    }
    directories.insert(normalPath(directory.path));
  }
  for (const ChallengeFile& file : plan.files) {
    switch (entryAt(file.entry.path)) {
      case Entry::Directory:
        failOnPath(kCannotCreateFile, file.entry.path, EISDIR);
      case Entry::Link:
      case Entry::Other:
        throw VantuException(failure::FileAlreadyThere{file.entry.path});
      case Entry::None:
        requireParent(file.entry, kCannotCreateFile, plan, directories);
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
  const ChallengeRoot root(plan.directory);
  for (const ChallengeEntry& directory : plan.directories) root.makeDirectory(directory);
  for (const ChallengeFile& file : plan.files) root.writeNewFile(file);
}

std::string configContents(std::string_view testName, const std::vector<EvaluationScheme>& schemes,
                           const FormattingOptions& formatting, const SampleChallengeData& sample) {
  std::vector<std::string> optionTexts;
  for (const EvaluationScheme& scheme : schemes) {
    optionTexts.push_back("--metric " + configWord("metric", showEvaluationScheme(scheme)));
  }
  if (testName != defaultTestName) optionTexts.push_back(" --test-name " + configWord("test name", testName));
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
