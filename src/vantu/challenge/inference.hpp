#pragma once

// --infer: a model applied to the several outputs (out-*) of a test set, read in lockstep;
// each step prints one line mixed from them by the model's rules.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "support/regex.hpp"
#include "vantu/challenge/model.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// A rule whose search the matcher could not complete: the matcher's message, and the
// position of the rule's output among the outputs read.
class RuleLimitExceeded : public std::runtime_error {
 public:
  RuleLimitExceeded(const support::RegexLimitExceeded& limit, std::size_t output)
      : std::runtime_error(limit.what()), output_(output) {}
  std::size_t output() const { return output_; }

 private:
  std::size_t output_;
};

// The rules of a model, each tied to the position of its output among the outputs read.
class ModelMixer {
 public:
  // Throws std::runtime_error naming the rule's output and `testDirectory` when a rule
  // names none of `outputNames` (the file names of the outputs, in reading order; for a
  // name given twice the later position counts).
  ModelMixer(SimpleMixEnsembleModel model, const std::vector<std::string>& outputNames,
             const std::string& testDirectory);

  // Appends the mixed line of one step (no LINE FEED): for each rule in order, every whole
  // match of its expression in the line of its output, concatenated; the rules' texts
  // joined by one blank (empty texts too). Throws RuleLimitExceeded.
  void appendMixedLine(const std::vector<std::string>& lines, std::string& out) const;

 private:
  SimpleMixEnsembleModel model_;
  std::vector<std::size_t> positions_;  // per rule, the position of its output
};

// Reads the model at `modelPath`, then the outputs that findOutFiles gives for the
// specification's out directory, test name and out file (each with the output header
// when one is given), and writes one mixed line per step to `out`. Every output must have
// the same number of lines: the first one left with lines when another has ended is
// reported, and so is a rule that exceeds the match limit, naming the line and its file.
// Throws ModelFileError, VantuException (NoHeaderFile) and std::runtime_error; the lines
// made before a failure are written.
void inferWithModel(const std::string& modelPath, const VantuSpecification& specification, std::ostream& out);

}  // namespace vantu
