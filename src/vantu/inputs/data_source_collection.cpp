/*
 * Resolves the challenge layout on disk into the sources of an evaluation, with collectDataSources
 * driving the steps. Each resolver either returns a usable source or throws the exception for the
 * missing path, so the order of the calls decides which error is seen when several paths are
 * missing. Outputs are first looked for as several files by findOutFiles; when that gives nothing,
 * singleOutputSource resolves one and reports the errors. The check for shared standard input has
 * to come after all three kinds of source are resolved, because only then is it known which of
 * them read it.
 */
#include "vantu/inputs/data_source_collection.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "support/fatal.hpp"
#include "data/sources/header.hpp"
#include "support/paths.hpp"
#include "text/tokenizer.hpp"
#include "vantu/inputs/missing_path_errors.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// Built during static initialisation: a static initialiser of another file must not call the
// functions that compare with it, as it may run before this string exists.
const std::string kDefaultOutFile{defaultOutFile};

// --- Several outputs -----------------------------------------------------------------

// The names of the entries of a directory that are no directories (nor links to one);
// none when it cannot be listed.
std::vector<std::string> directoryEntryNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code, a missing or unreadable directory ends in an empty list instead of an
  // exception, which findOutFiles relies on.
  std::filesystem::directory_iterator entries(directory, error);
  if (error) return names;
  // The loop advances with increment because ++ would throw; a failure midway keeps the names read
  // so far.
  for (std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    std::error_code ignored;
    // A failed look at the entry counts as no directory, so a dangling link stays in the list.
    if (entries->is_directory(ignored)) continue;
    names.push_back(entries->path().filename().string());
  }
  return names;
}

// out.tsv and out.jsonl in the out test directory, each as found plain or compressed.
std::vector<std::string> singleOutCandidateNames(const std::string& outFile) {
  // For out.tsv the base is "out", which gives out.tsv and then out.jsonl. This order is also the
  // order of preference in singleOutputSource.
  const std::string extension = support::pathExtension(outFile);
  const std::string base = outFile.substr(0, outFile.size() - extension.size());
  std::vector<std::string> names;
  for (std::string_view outExtension : outFileExtensions) names.push_back(base + "." + std::string(outExtension));
  return names;
}

// --- Single output -------------------------------------------------------------------

[[noreturn]] void throwOutError(const SmartSourceError& error, const std::string& outDirectory,
                                const std::string& outTestDirectory, const std::string& outFile) {
  struct Visitor {
    const std::string& outDirectory;
    const std::string& outTestDirectory;
    const std::string& outFile;
    void operator()(const NoFile& noFile) const { throwNoOutFile(noFile.path); }
    void operator()(const NoSpecGiven&) const { throwNoOutFile(outFile); }
    void operator()(const NoDirectory&) const {
      // A second look: which of the directories is missing now.
      if (!support::directoryExists(outDirectory)) throwNoOutDirectory(outDirectory);
      if (!support::directoryExists(outTestDirectory)) throwNoOutTestDirectory(outTestDirectory);
      // Both directories exist at this second look, so the file is reported; without this line the
      // case would return and break the promise that every case throws.
      throwNoOutFile(outFile);
    }
  };
  std::visit(Visitor{outDirectory, outTestDirectory, outFile}, error);
  support::fatal("throwOutError: every case throws");
}

// Tries the candidate names in order and returns the first that resolves. A name other than
// out.tsv is the only candidate, so out.jsonl never stands in for it.
SmartSourceSpec singleOutputSource(const std::string& outDirectory, const std::string& testName,
                                   const std::string& outFile) {
  const std::string outTestDirectory = support::joinPath(outDirectory, testName);
  const std::vector<std::string> names =
      outFile == kDefaultOutFile ? singleOutCandidateNames(outFile) : std::vector<std::string>{outFile};
  std::optional<SmartSourceError> firstError;
  for (const std::string& name : names) {
    SmartSourceResolution resolution = getSmartSourceSpec(outTestDirectory, kDefaultOutFile, name);
    if (auto* source = std::get_if<SmartSourceSpec>(&resolution)) return std::move(*source);
    // The first error is kept so that, with neither file there, the message speaks of out.tsv and
    // not of the fallback out.jsonl.
    if (!firstError) firstError = std::get<SmartSourceError>(resolution);
  }
  // There is at least one name, so reaching this point means that an error was stored.
  throwOutError(*firstError, outDirectory, outTestDirectory, outFile);
}

// --- Expected and input sources ------------------------------------------------------

SmartSourceSpec expectedSource(const std::string& expectedDirectory, const std::string& expectedTestDirectory,
                               const std::string& expectedFile) {
  SmartSourceResolution resolution =
      getSmartSourceSpec(expectedTestDirectory, std::string(defaultExpectedFile), expectedFile);
  if (auto* source = std::get_if<SmartSourceSpec>(&resolution)) return std::move(*source);
  struct Visitor {
    const std::string& expectedDirectory;
    const std::string& expectedTestDirectory;
    const std::string& expectedFile;
    void operator()(const NoFile& noFile) const { throwNoExpectedFile(noFile.path); }
    void operator()(const NoSpecGiven&) const { throwNoExpectedFile(expectedFile); }
    void operator()(const NoDirectory& noDirectory) const {
      // A second look: which of the directories is missing now.
      if (!support::directoryExists(expectedDirectory)) throwNoExpectedDirectory(expectedDirectory);
      if (!support::directoryExists(expectedTestDirectory)) throwNoExpectedTestDirectory(expectedTestDirectory);
      throwNoExpectedDirectory(noDirectory.specText);
    }
  };
  std::visit(Visitor{expectedDirectory, expectedTestDirectory, expectedFile},
             std::get<SmartSourceError>(resolution));
  support::fatal("expectedSource: every error case throws");
}

// Unlike expectedSource it does not tell missing directories apart: collectDataSources has already
// resolved the expected source against the same test directory. Other errors than NoFile carry no
// file path, so the name given is reported.
SmartSourceSpec inputSource(const std::string& expectedTestDirectory, const std::string& inputFile) {
  SmartSourceResolution resolution =
      getSmartSourceSpec(expectedTestDirectory, std::string(defaultInputFile), inputFile);
  if (auto* source = std::get_if<SmartSourceSpec>(&resolution)) return std::move(*source);
  if (const auto* noFile = std::get_if<NoFile>(&std::get<SmartSourceError>(resolution))) {
    throwNoInputFile(noFile->path);
  }
  throwNoInputFile(inputFile);
}

bool isInputNeeded(bool forceInput, const EvaluationSchemes& schemes) {
  if (forceInput) return true;
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    const EvaluationScheme& scheme = schemes.at(i);
    if (std::holds_alternative<CharMatch>(scheme.metric()) || hasFeatureFilter(scheme)) return true;
  }
  // No scheme reads the input, so collectDataSources never looks for the file and its absence
  // raises no error.
  return false;
}

std::optional<TabularHeader> headerOf(const std::string& expectedDirectory,
                                      const std::optional<std::string>& headerName) {
  // An empty result means that no header was asked for; a header that was named but is not found
  // throws below.
  if (!headerName) return std::nullopt;
  const std::string path = support::joinPath(expectedDirectory, *headerName);
  std::optional<TabularHeader> header = readHeaderFile(path);
  if (!header) throwNoHeaderFile(path);
  return header;
}

// The input counts only when it is needed (otherwise it is NoSource); several outputs
// on standard input count as one.
void checkStandardInputUsedOnce(const SmartSourceSpec& expected, const SmartSourceSpec& input,
                                const std::vector<SmartSourceSpec>& outputs) {
  std::vector<SourceRole> sources{{"the expected data", expected}, {"the input", input}};
  if (std::any_of(outputs.begin(), outputs.end(),
                  [](const SmartSourceSpec& output) { return std::holds_alternative<Stdin>(output); }))
    sources.push_back({"the output", Stdin{}});
  checkStandardInputReadOnce(sources);
}

// Without a tokenizer, none: the texts are then read as they are, in place.
TextPreprocessing tokenizerPreprocessing(std::optional<Tokenizer> tokenizer) {
  if (!tokenizer) return TextPreprocessing();
  // The step holds its own copy of the tokenizer, so it does not depend on the specification
  // staying alive, and it keeps no state of its own between calls.
  return TextPreprocessing([tokenizer](std::string_view text, std::string& out) {
    tokenizeTabSeparatedInto(tokenizer, text, out);
  });
}

}  // namespace

// Standard input is one stream: two sources reading it would each get an arbitrary share
// of its lines.
void checkStandardInputReadOnce(const std::vector<SourceRole>& sources) {
  std::vector<std::string> readers;
  for (const SourceRole& source : sources) {
    if (std::holds_alternative<Stdin>(source.source)) readers.push_back(source.role);
  }
  if (readers.size() < 2) return;
  std::string named = readers[0];
  for (std::size_t i = 1; i < readers.size(); ++i) {
    // Only the last reader is joined with "and": three readers give "a, b and c", two give "a and
    // b".
    named += i + 1 == readers.size() ? " and " : ", ";
    named += readers[i];
  }
  throw VantuException(failure::OtherException{
      "Standard input (-) can be read by only one source, but it is given for " + named});
}

const std::vector<std::string>& multipleOutPatterns() {
  // Built once, on the first call, even when several threads make it; the reference stays valid
  // afterwards.
  static const std::vector<std::string> patterns = [] {
    std::vector<std::string> result;
    for (std::string_view extension : outFileExtensions) {
      const std::string stem = "out-*." + std::string(extension);
      result.push_back(stem);
      for (std::string_view suffix : compressionExtensions) result.push_back(stem + std::string(suffix));
    }
    return result;
  }();
  return patterns;
}

bool globMatches(std::string_view pattern, std::string_view name) {
  // Greedy matching with backtracking to the last "*".
  std::size_t p = 0, n = 0;
  // Where the last "*" stands in the pattern, and in starName where the name goes on after the run
  // it has taken so far.
  std::optional<std::size_t> starPattern;
  std::size_t starName = 0;
  while (n < name.size()) {
    // Tested before the plain comparison, so that a "*" in the pattern is a wildcard even where
    // the name has a "*" too.
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starPattern && name[starName] != '/') {
      // The last "*" takes one more character and the rest of the pattern is tried again. With
      // out-*.tsv and out-a.tsv.tsv, the run "a" leaves ".tsv" over, so it grows until it is
      // "a.tsv" and the final ".tsv" matches.
      p = *starPattern + 1;
      n = ++starName;
    } else {
      // There is no "*" to widen, or widening it would take in a "/".
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::vector<std::string>> findOutFiles(const std::string& outDirectory,
                                                     const std::string& testName,
                                                     const std::string& outFile) {
  if (outFile != kDefaultOutFile) return std::nullopt;
  const std::string outTestDirectory = support::joinPath(outDirectory, testName);
  bool allCandidatesExist = true;
  for (const std::string& name : singleOutCandidateNames(outFile)) {
    const std::string candidate =
        findCompressedVariant(compressionExtensions, support::joinPath(outTestDirectory, name));
    if (!support::fileExists(candidate)) allCandidatesExist = false;
  }
  // One of the two alone does not stop the search: with out.tsv and out-1.tsv present, only
  // out-1.tsv is returned, as out.tsv fits no pattern.
  if (allCandidatesExist) return std::nullopt;

  // Sorted, so that the matches of one pattern come in the same order on every system.
  std::vector<std::string> entries = directoryEntryNames(outTestDirectory);
  // Names compare character by character: out-10.tsv comes before out-2.tsv.
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> matches;
  // Patterns form the outer loop, so out-b.tsv precedes out-a.tsv.gz. Their endings exclude one
  // another, so no entry is added twice.
  for (const std::string& pattern : multipleOutPatterns()) {
    for (const std::string& entry : entries) {
      if (globMatches(pattern, entry)) matches.push_back(support::joinPath(outTestDirectory, entry));
    }
  }
  // Nothing rather than an empty list, so that outputSources falls back to the single output.
  if (matches.empty()) return std::nullopt;
  return matches;
}

std::vector<SmartSourceSpec> outputSources(const std::string& outDirectory, const std::string& testName,
                                           const std::string& outFile) {
  if (std::optional<std::vector<std::string>> paths = findOutFiles(outDirectory, testName, outFile)) {
    std::vector<SmartSourceSpec> sources;
    for (std::string& path : *paths) sources.push_back(FilePathSpec{std::move(path)});
    return sources;
  }
  return {singleOutputSource(outDirectory, testName, outFile)};
}

std::optional<TabularHeader> specificationInputHeader(const VantuSpecification& specification) {
  // The same fallback directory as in collectDataSources; the two must agree, or they would read
  // different headers.
  return headerOf(specification.expectedDirectory.value_or(specification.outDirectory), specification.inHeader);
}

std::vector<DataSource> collectDataSources(bool forceInput, const VantuSpecification& specification) {
  const std::string expectedDirectory = specification.expectedDirectory.value_or(specification.outDirectory);
  const std::string expectedTestDirectory = support::joinPath(expectedDirectory, specification.testName);

  ChallengeDataSource challenge;
  challenge.challengeDataSourceExpected =
      expectedSource(expectedDirectory, expectedTestDirectory, specification.expectedFile);
  challenge.challengeDataSourceInput =
      isInputNeeded(forceInput, specification.metrics)
          ? inputSource(expectedTestDirectory, specification.inputFile)
          : SmartSourceSpec{NoSource{}};
  const std::vector<SmartSourceSpec> outputs =
      outputSources(specification.outDirectory, specification.testName, specification.outFile);
  checkStandardInputUsedOnce(challenge.challengeDataSourceExpected, challenge.challengeDataSourceInput, outputs);
  challenge.challengeDataSourceInHeader = headerOf(expectedDirectory, specification.inHeader);
  challenge.challengeDataSourceOutHeader = headerOf(expectedDirectory, specification.outHeader);
  challenge.challengeDataSourceSelector = specification.selector;
  challenge.challengeDataSourcePreprocess = tokenizerPreprocessing(specification.tokenizer);
  // A scheme's feature filter only makes the input needed here; it is not put into the data
  // source.
  challenge.challengeDataSourceFilter = NoFilter{};
  challenge.challengeDataSourceShowPreprocessed = specification.showPreprocessed;

  std::vector<DataSource> dataSources;
  // Each data source holds its own copy of the challenge part, so changing one leaves the others
  // alone.
  for (const SmartSourceSpec& output : outputs) dataSources.push_back(DataSource{challenge, output});
  return dataSources;
}

}  // namespace vantu
