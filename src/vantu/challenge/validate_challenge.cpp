#include "vantu/challenge/validate_challenge.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "support/ordered_tasks.hpp"
#include "support/paths.hpp"
#include "vantu/challenge/best_possible_value.hpp"
#include "vantu/challenge/challenge_search.hpp"
#include "vantu/challenge/validation_exception.hpp"
#include "vantu/challenge/validation_file_checks.hpp"
#include "vantu/metrics/metric_validation_facts.hpp"

namespace vantu {

const char* const oldStyleTrainWarning[3] = {
    "WARNING: Found old-style train file `train.tsv`, whereas the same convention as in",
    "WARNING: test directories if preferred (`in.tsv` and `expected.tsv`).",
    "WARNING: (Though, there might still be some cases when `train.tsv` is needed, e.g. for training LMs.)",
};

namespace {

struct RequiredFiles {
  std::string config;
  std::string gitignore;
  std::string readme;
};

RequiredFiles requireTopLevelFiles(const std::string& challengeDirectory) {
  RequiredFiles files{support::joinPath(challengeDirectory, "config.txt"), support::joinPath(challengeDirectory, ".gitignore"),
                      support::joinPath(challengeDirectory, "README.md")};
  if (!support::fileExists(files.config)) throw ValidationException(validation::NoConfigFile{files.config});
  if (!support::fileExists(files.gitignore)) throw ValidationException(validation::NoGitignoreFile{files.gitignore});
  if (!support::fileExists(files.readme)) throw ValidationException(validation::NoReadmeFile{files.readme});
  return files;
}

// A scheme without a priority counts as priority 1; only its first SetPriority counts.
void requireSchemeOfPriorityOne(const EvaluationSchemes& schemes) {
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    const std::optional<std::int64_t> priority = priorityFromOperations(schemes.at(i).operations());
    if (!priority || *priority == 1) return;
  }
  throw ValidationException(validation::NoMetricOfPriorityOne{});
}

// The input and expected files of a test directory are surveyed side by side, and the
// copy of the expected file that the best-value check evaluates is made meanwhile; what
// comes out is what checking the input first, then the expected file, then the best value
// gives: a failure of the input's checks comes before anything of the expected file (the
// reports of its search included), which are held until then, and a failure of the copy
// comes where the check makes it.
void validateTestDirectory(const std::string& testDirectory, const Metric& firstMetric,
                           const VantuSpecification& specification, std::ostream& errors) {
  const std::string input = theOneInputFile(testDirectory, errors);
  FileSurvey inputSurvey;
  FileSurvey expectedSurvey;
  std::string expected;
  std::ostringstream expectedSearchReports;
  std::optional<PreparedBestValueCopy> bestValueCopy;
  const support::FirstFailure failure =
      support::OrderedTasks(std::min(specification.threads, 3u)).runAll(3, [&](std::size_t task) {
        switch (task) {
          case 0:
            inputSurvey = checkFileText(input);
            return;
          case 1:
            expected = theOneExpectedFile(testDirectory, expectedSearchReports);
            expectedSurvey = checkFileText(expected);
            return;
          default:
            bestValueCopy = prepareBestValueCopy(specification, testDirectory);
        }
      });
  if (failure.index() == 0) failure.raise();
  if (inputHasFixedColumns(firstMetric)) checkColumnCount(input, inputSurvey);
  errors << expectedSearchReports.str();
  failure.raise();
  if (expectedHasFixedColumns(firstMetric)) checkColumnCount(expected, expectedSurvey);

  if (inputSurvey.lineCount != expectedSurvey.lineCount) {
    throw ValidationException(validation::VaryingNumberOfLines{});
  }
  std::vector<std::string> outputs = findTopLevel(testDirectory, outputFileFilter(), errors);
  if (!outputs.empty()) throw ValidationException(validation::OutputFileDetected{std::move(outputs)});
  checkBestPossibleValue(specification, testDirectory, errors, &bestValueCopy);
}

// An old-style training file earns the warning only; otherwise the training directory
// gets the best-value check alone.
void validateTrainDirectory(const std::string& trainDirectory, const VantuSpecification& specification,
                            std::ostream& out, std::ostream& errors) {
  if (!support::directoryExists(trainDirectory)) return;
  if (!findTopLevel(trainDirectory, trainFileFilter(), errors).empty()) {
    for (const char* line : oldStyleTrainWarning) out << line << '\n';
    return;
  }
  checkBestPossibleValue(specification, trainDirectory, errors);
}

}  // namespace

void validateChallenge(const std::string& challengeDirectory, const VantuSpecification& specification,
                       std::ostream& out, std::ostream& errors) {
  if (!support::directoryExists(challengeDirectory)) {
    throw ValidationException(validation::NoChallengeDirectory{challengeDirectory});
  }
  const RequiredFiles files = requireTopLevelFiles(challengeDirectory);
  requireSchemeOfPriorityOne(specification.metrics);
  for (const std::string* file : {&files.config, &files.gitignore, &files.readme}) {
    refuseLinkOutOfChallenge(challengeDirectory, *file);
    checkFileText(*file);
  }

  const std::vector<std::string> testDirectories = findTopLevel(challengeDirectory, testDirectoryFilter(), errors);
  if (testDirectories.empty()) throw ValidationException(validation::NoTestDirectories{});
  // The first scheme alone decides which files keep fixed columns.
  const Metric& firstMetric = specification.metrics.at(0).metric();
  for (const std::string& testDirectory : testDirectories) {
    validateTestDirectory(testDirectory, firstMetric, specification, errors);
  }
  validateTrainDirectory(support::joinPath(challengeDirectory, "train"), specification, out, errors);
}

}  // namespace vantu
