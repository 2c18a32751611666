/*
 * Applies a model to several output files of one test set, reading them in lockstep and writing
 * one mixed line per step. The files are resolved first, then the model's rules are bound to them
 * by file name, and only after that are the line streams opened. Each step fills one line per
 * file, lets the mixer append its text straight into the writer's buffer and then marks the line
 * as finished. That mark is what lets a failure in the middle of a line discard the unfinished
 * part and still write the lines before it.
 */
#include "vantu/challenge/inference.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/sources/header.hpp"
#include "support/paths.hpp"
#include "support/results_output.hpp"
#include "data/sources/smart_source.hpp"
#include "vantu/inputs/output_order.hpp"
#include "vantu/inputs/missing_path_errors.hpp"
#include "vantu/inputs/data_format.hpp"
#include "vantu/evaluation/preprocessing.hpp"
#include "vantu/inputs/data_source_collection.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// How much of the mixed output is gathered before it is written.
constexpr std::size_t kOutputBufferSize = 64 * 1024;

std::string quoted(const std::string& path) { return "`" + path + std::string(backtickText); }

// `lines` stays null until inferWithModel has tied the rules to the names and opens the streams;
// nextLines must not be called before that.
struct OutputFile {
  std::string path;
  std::string name;
  support::LineStreamPtr lines;
};

// The resolved outputs of the test directory, in the order of findOutFiles.
std::vector<OutputFile> outputFiles(const VantuSpecification& specification, const std::string& testDirectory) {
  const std::optional<std::vector<std::string>> paths =
      findOutFiles(specification.outDirectory, specification.testName, specification.outFile);
  std::vector<OutputFile> files;
  // When findOutFiles gives nothing, the loop runs over an empty list and the error below reports
  // it.
  for (const std::string& path : paths.value_or(std::vector<std::string>{})) {
    const SmartSourceResolution resolution = getSmartSourceSpec(testDirectory, std::string(defaultOutFile), path);
    const auto* source = std::get_if<SmartSourceSpec>(&resolution);
    const auto* file = source != nullptr ? std::get_if<FilePathSpec>(source) : nullptr;
    // A path that resolves to something other than a file is left out, not reported.
    if (file == nullptr) continue;
    // The name comes from the resolved path, and it is this name that a rule's `ruleOut` has to
    // equal.
    files.push_back(OutputFile{file->path, std::string(support::lastPathComponent(file->path)), nullptr});
  }
  if (files.empty()) {
    throw std::runtime_error("--infer needs output files out-*.tsv or out-*.jsonl (optionally compressed) in " +
                             quoted(testDirectory) +
                             ", with the default --out-file out.tsv and without both out.tsv and out.jsonl there");
  }
  return files;
}

std::optional<TabularHeader> outputHeader(const VantuSpecification& specification) {
  if (!specification.outHeader) return std::nullopt;
  std::optional<TabularHeader> header = readHeaderFile(*specification.outHeader);
  // A header that was asked for but not found has to stop here, as an empty result would mean that
  // no header was given.
  if (!header) throwNoHeaderFile(*specification.outHeader);
  return header;
}

// Fills `lines` with the next line of every file; false when all have ended together.
bool nextLines(std::vector<OutputFile>& files, std::vector<std::string>& lines) {
  // Every file is read in each step, even after one has ended, so that a common end can be told
  // from an uneven one. With files of 5, 5 and 4 lines the fifth step finds the first still going
  // and the third ended, and the error names these two. `files` must not be empty, or the result
  // would be true forever; outputFiles ensures this by throwing.
  const OutputFile* ended = nullptr;
  const OutputFile* going = nullptr;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (const std::optional<std::string_view> line = files[i].lines->next()) {
      // Assigning into the same string reuses the room it gained from earlier lines.
      lines[i].assign(*line);
      if (going == nullptr) going = &files[i];
    } else if (ended == nullptr) {
      ended = &files[i];
    }
  }
  if (ended == nullptr) return true;
  if (going == nullptr) return false;
  throw std::runtime_error("Too many lines in the output file: " + quoted(going->path) + " (" +
                           quoted(ended->path) + " has ended)");
}

// Gathers the output lines and writes them in large pieces; the finished lines are
// written also when the reading fails.
class BufferedWriter {
 public:
  // The extra 4096 bytes leave room for the line that crosses the limit, so that the buffer seldom
  // has to grow before it is flushed.
  explicit BufferedWriter(std::ostream& out) : out_(out) { buffer_.reserve(kOutputBufferSize + 4096); }
  ~BufferedWriter() {
    // Cuts off a line that was begun but not finished, for example when a rule exceeded its limit
    // halfway through, so that only whole lines are written.
    buffer_.resize(finished_);
    flush();
  }
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Where the current line is appended.
  std::string& buffer() { return buffer_; }
  void finishLine() {
    buffer_ += '\n';
    finished_ = buffer_.size();
    if (buffer_.size() >= kOutputBufferSize) {
      flush();
      support::checkResultsWritten(out_);  // no more lines for an output that is lost
    }
  }

 private:
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    // Must be reset together with the buffer: with an old value left here, the resize in the
    // destructor would lengthen the text with zero bytes.
    finished_ = 0;
  }

  std::ostream& out_;
  std::string buffer_;
  std::size_t finished_ = 0;
};

}  // namespace

ModelMixer::ModelMixer(SimpleMixEnsembleModel model, const std::vector<std::string>& outputNames,
                       const std::string& testDirectory)
    : model_(std::move(model)) {
  // The loop reads `model_`, because the parameter `model` has been moved from by now.
  for (const SimpleMixEnsembleModelRule& rule : model_.simpleMixEnsembleRules) {
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < outputNames.size(); ++i) {
      if (outputNames[i] == rule.ruleOut) position = i;
    }
    if (!position) {
      throw std::runtime_error("The model has a rule for the output " + quoted(rule.ruleOut) +
                               ", which is not among the outputs in " + quoted(testDirectory));
    }
    // Keeps positions_ parallel to the rules: with outputs out-a.tsv and out-b.tsv, and rules for
    // out-b.tsv and then out-a.tsv, it becomes 1, 0.
    positions_.push_back(*position);
  }
}

void ModelMixer::appendMixedLine(const std::vector<std::string>& lines, std::string& out) const {
  for (std::size_t r = 0; r < positions_.size(); ++r) {
    // The blank depends on the rule's index and not on its text, so the texts "x", "" and "y" give
    // "x", two blanks and "y".
    if (r > 0) out += ' ';
    try {
      appendAllMatches(model_.simpleMixEnsembleRules[r].ruleRegex, lines.at(positions_[r]), out);
    } catch (const support::RegexLimitExceeded& limit) {
      // `out` may already hold text of earlier rules at this point; the caller has to discard it,
      // as BufferedWriter does. The position is passed on so that the caller can name the file.
      throw RuleLimitExceeded(limit, positions_[r]);
    }
  }
}

void inferWithModel(const std::string& modelPath, const VantuSpecification& specification, std::ostream& out) {
  SimpleMixEnsembleModel model = readModelFile(modelPath);
  const std::string testDirectory = support::joinPath(specification.outDirectory, specification.testName);
  std::vector<OutputFile> files = outputFiles(specification, testDirectory);
  std::vector<std::string> names;
  for (const OutputFile& file : files) names.push_back(file.name);
  // Built before the streams are opened, so a rule for an output that does not exist fails before
  // any line is read or written.
  const ModelMixer mixer(std::move(model), names, testDirectory);
  const FileProcessingOptions options{std::nullopt, {}, outputHeader(specification)};
  for (OutputFile& file : files) file.lines = makeLineSource(FilePathSpec{file.path}, options).lineStream();

  // Declared outside the loop so that its destructor runs at the normal end as well as on an
  // exception, and writes the lines still held.
  BufferedWriter writer(out);
  std::vector<std::string> lines(files.size());
  for (std::uint64_t lineNumber = 1; nextLines(files, lines); ++lineNumber) {
    try {
      mixer.appendMixedLine(lines, writer.buffer());
    } catch (const RuleLimitExceeded& limit) {
      throw std::runtime_error(std::string(limit.what()) + " on line " + std::to_string(lineNumber) + " of " +
                               quoted(files[limit.output()].path));
    }
    writer.finishLine();
  }
}

}  // namespace vantu
