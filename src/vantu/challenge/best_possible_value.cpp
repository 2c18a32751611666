/*
 * Proves that a challenge can be won: its expected data, turned into an output, is evaluated and
 * must score the best value of each scheme. The check finds the expected file, refuses named files
 * that lead out of the challenge, and then makes, evaluates and drops one temporary copy per
 * scheme. The first copy may be prepared earlier; a failure met then is stored with it and
 * rethrown by the check. Expected data is read from the challenge during evaluation, and only the
 * output comes from the temporary directory.
 */
#include "vantu/challenge/best_possible_value.hpp"

#include <cmath>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "support/fatal.hpp"
#include "support/file_sink.hpp"
#include "support/paths.hpp"
#include "support/temporary_directory.hpp"
#include "vantu/challenge/challenge_search.hpp"
#include "vantu/challenge/validation_exception.hpp"
#include "vantu/challenge/validation_file_checks.hpp"
#include "vantu/evaluation/evaluation.hpp"
#include "vantu/metrics/metric_validation_facts.hpp"

namespace vantu {

namespace {

constexpr std::string_view kTemporaryRootPrefix = "vantu-validation-";

// The expected lines are copied a block at a time.
constexpr std::size_t kCopiedBlock = 4096;

// Points the output side at the temporary directory and the expected side at the challenge. The
// test name comes from the checked directory, not from the specification: for "challenge/dev-0"
// the expected directory is "challenge" and the test name "dev-0".
VantuSpecification specificationForScheme(const VantuSpecification& specification, const std::string& outDirectory,
                                          const CheckedDirectory& checked, const EvaluationScheme& scheme) {
  VantuSpecification derived = specification;
  derived.outDirectory = outDirectory;
  derived.expectedDirectory = checked.challengePart;
  derived.testName = checked.testName;
  // The copy is always out.tsv, whatever name the challenge gives its outputs.
  derived.outFile = std::string(defaultOutFile);
  // A single scheme is what lets checkCopyForScheme insist on a single result.
  derived.metrics = EvaluationSchemes(std::vector<EvaluationScheme>{scheme});
  return derived;
}

// The copy of the expected file for the scheme in a new temporary directory.
std::unique_ptr<support::TemporaryDirectory> copyForScheme(const std::string& expectedFile,
                                                           const CheckedDirectory& checked,
                                                           const EvaluationScheme& scheme) {
  auto root = std::make_unique<support::TemporaryDirectory>(kTemporaryRootPrefix);
  // Comes before the copying because the callback below creates the output inside this directory.
  root->makeDirectory(checked.testName);
  copyExpectedAsOutput(
      expectedFile, [&] { return root->createFile(checked.testName + "/" + std::string(defaultOutFile)); },
      scheme.metric());
  return root;
}

// The copy evaluated by a specification of the scheme alone.
void checkCopyForScheme(const VantuSpecification& specification, const support::TemporaryDirectory& root,
                        const CheckedDirectory& checked, const EvaluationScheme& scheme) {
  const std::vector<OutputResults> results =
      evaluateSpecification(specificationForScheme(specification, root.path(), checked, scheme));
  // One output under one scheme must give one result. This also guards the front() calls below,
  // and a mismatch is reported as fatal, not as a fault of the challenge's data.
  if (results.size() != 1 || results.front().second.size() != 1) {
    support::fatal("the best-value evaluation gave other than one result");
  }
  const MetricValue obtained = extractSimpleRunValue(metricOutputResult(results.front().second.front()));
  const double best = bestPossibleValue(scheme.metric());
  if (!reachesBestValue(best, obtained)) {
    throw ValidationException(validation::BestPossibleValueNotObtainedWithExpectedData{best, obtained});
  }
}

// The files that the evaluation opens by the names the specification gives (expected and
// input file, header files) may not lead out of the challenge either.
void refuseNamedFilesOutOfChallenge(const VantuSpecification& specification, const CheckedDirectory& checked) {
  // Without an expected directory there is no boundary to hold the files against.
  if (!specification.expectedDirectory) return;
  const std::string& challengeDirectory = *specification.expectedDirectory;
  const std::string testDirectory = support::joinPath(checked.challengePart, checked.testName);
  auto refuseDataFile = [&](std::string_view defaultName, const std::string& name) {
    const SmartSourceResolution resolution = getSmartSourceSpec(testDirectory, std::string(defaultName), name);
    const auto* source = std::get_if<SmartSourceSpec>(&resolution);
    // Only a name that resolves to a file path is checked here; a failed resolution or another
    // kind of source is passed over.
    if (const auto* file = source != nullptr ? std::get_if<FilePathSpec>(source) : nullptr) {
      refuseLinkOutOfChallenge(challengeDirectory, file->path);
    }
  };
  refuseDataFile(defaultExpectedFile, specification.expectedFile);
  refuseDataFile(defaultInputFile, specification.inputFile);
  // Header files are looked up in the challenge part, not in the test directory as the two data
  // files are.
  for (const std::optional<std::string>& header : {specification.inHeader, specification.outHeader}) {
    if (header) refuseLinkOutOfChallenge(challengeDirectory, support::joinPath(checked.challengePart, *header));
  }
}

}  // namespace

bool reachesBestValue(double best, double obtained) { return std::fabs(best - obtained) < kBestValueTolerance; }

// "a/b//c" gives "a/b" and "c", and "dev-0" gives "." and "dev-0". A path that ends in "/" leaves
// the test name empty, so callers should pass the directory without one.
CheckedDirectory splitCheckedDirectory(const std::string& directory) {
  const std::size_t slash = directory.rfind('/');
  if (slash == std::string::npos) return {".", directory};
  std::string part = directory.substr(0, slash + 1);
  const std::size_t lastKept = part.find_last_not_of('/');
  // When the part is nothing but slashes it is kept whole, so "/dev-0" still has the root as its
  // challenge part.
  if (lastKept != std::string::npos) part.resize(lastKept + 1);
  return {std::move(part), directory.substr(slash + 1)};
}

void copyExpectedAsOutput(const std::string& expectedFile, const std::function<support::FileSink()>& createCopy,
                          const Metric& metric) {
  const BestOutputLineRule rule = bestOutputLineRule(metric);
  support::LineReader reader(openChallengeText(expectedFile));
  support::LineBlocks lines(reader, kCopiedBlock);
  support::FileSink copy = createCopy();
  std::string outputLine;
  std::uint64_t lineNumber = 0;
  while (const std::optional<std::string_view> next = lines.next()) {
    const std::string_view line = *next;
    ++lineNumber;
    outputLine.clear();
    try {
      appendBestOutputLine(rule, line, outputLine);
    } catch (const UnreadableExpectedLine& e) {
      // The rule sees just one line, so the place is added here, where the file and line number
      // are known.
      throw UnreadableExpectedLine(std::string(e.what()) + " (line " + std::to_string(lineNumber) + " of `" +
                                   expectedFile + "`)");
    }
    outputLine += '\n';
    copy.write(outputLine);
  }
  copy.close();
}

std::optional<PreparedBestValueCopy> prepareBestValueCopy(const VantuSpecification& specification,
                                                          const std::string& directory) {
  std::ostringstream unseen;  // the search reports what the directory's own check reports
  std::optional<PreparedBestValueCopy> prepared;
  try {
    prepared.emplace(PreparedBestValueCopy{theOneExpectedFile(directory, unseen), nullptr, nullptr});
  } catch (const ValidationException&) {
    // The error is dropped because checkBestPossibleValue repeats the search with the caller's
    // stream and raises it there.
    return std::nullopt;
  }
  try {
    // Uses the front scheme, so the specification must hold at least one. The check relies on the
    // same choice when it gives this copy to its first scheme.
    prepared->root = copyForScheme(prepared->expectedFile, splitCheckedDirectory(directory),
                                   specification.metrics.all().front());
  } catch (...) {
    // Anything thrown is kept, whatever its type. The root then stays null, so a user of the copy
    // must look at the failure before the root.
    prepared->failure = std::current_exception();
  }
  return prepared;
}

void checkBestPossibleValue(const VantuSpecification& specification, const std::string& directory,
                            std::ostream& errors, std::optional<PreparedBestValueCopy>* prepared) {
  const std::string expectedFile = theOneExpectedFile(directory, errors);
  const CheckedDirectory checked = splitCheckedDirectory(directory);
  // Done before any copy is made or evaluated, since the evaluation opens these files by name.
  refuseNamedFilesOutOfChallenge(specification, checked);
  bool first = true;
  for (const EvaluationScheme& scheme : specification.metrics.all()) {
    // The exchange comes first in the condition, so the flag is cleared even when the prepared
    // copy is absent or of another file. A later scheme can thus never take a copy that was
    // written for the first scheme's metric.
    if (std::exchange(first, false) && prepared != nullptr && *prepared && (*prepared)->expectedFile == expectedFile) {
      if ((*prepared)->failure) std::rethrow_exception((*prepared)->failure);
      checkCopyForScheme(specification, *(*prepared)->root, checked, scheme);
      // Removes the temporary directory before the next scheme makes its own. If the evaluation
      // throws, this is not reached and the caller's object still owns the directory.
      prepared->reset();
      continue;
    }
    // Each scheme needs a fresh copy because the best output line depends on the metric. It lasts
    // for one round of the loop.
    const std::unique_ptr<support::TemporaryDirectory> root = copyForScheme(expectedFile, checked, scheme);
    checkCopyForScheme(specification, *root, checked, scheme);
  }
}

}  // namespace vantu
