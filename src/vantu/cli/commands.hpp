#pragma once

// The commands of the command table, one function each, defined in a file of its own
// (<command>_command.cpp). Each runs with all its input and output and returns the
// program's exit code.

#include "vantu/inputs/options.hpp"

namespace vantu {

// No command option: evaluates the specification, draws the calibration graphs of
// --plot-graph, then prints the results. Returns 1 when there was no metric to print.
int runPlainEvaluation(const VantuOptions& options);

// --init with --expected-directory: a sample challenge for the main metric in that
// directory.
int runInit(const VantuOptions& options);

// --line-by-line: the rows of the scored items, marked with --mark-worst-features.
int runLineByLineCommand(const VantuOptions& options);

// --worst-features: the ranking of the features that go with bad scores.
int runWorstFeaturesCommand(const VantuOptions& options);

// --diff OTHER-OUT: the rows of the items whose output and score changed.
int runDiffCommand(const VantuOptions& options);

// --most-worsening-features OTHER-OUT: the ranking of the features that go with a worse
// score of the main output than of OTHER-OUT.
int runMostWorseningFeaturesCommand(const VantuOptions& options);

// --version: prints the version line; evaluates nothing.
int runVersion(const VantuOptions& options);

// --just-tokenize: standard input tokenized line by line onto standard output.
int runJustTokenize(const VantuOptions& options);

// --submit: a refusal is "ERROR: " and its message on standard error, exit code 1.
int runSubmit(const VantuOptions& options);

// --validate: the challenge in the expected directory (which the command table has checked
// is given) against the run's specification; the warnings go to standard output, the
// errors of directory searches to standard error. A failed check throws.
int runValidate(const VantuOptions& options);

// --list-metrics: the description of every metric on standard output.
int runListMetrics(const VantuOptions& options);

// --oracle-item-based: for every item, the line of the output that scores best.
int runOracleItemBased(const VantuOptions& options);

// --train: the model's YAML text on standard output, written once it is complete.
int runTrain(const VantuOptions& options);

// --infer: the mixed output lines on standard output.
int runInfer(const VantuOptions& options);

}  // namespace vantu
