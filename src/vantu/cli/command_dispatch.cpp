/*
 * Parses the arguments and runs the one command they select. The command's index in the
 * SpecialCommand variant is the key to a table row, which holds the function to run and the words
 * that describe its step. A parse failure goes back to the caller before any command runs. The
 * thread count is filled in between parsing and running, because commands receive the options as
 * const.
 */
#include "vantu/cli/command_dispatch.hpp"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "support/fatal.hpp"
#include "support/out_of_memory.hpp"
#include "vantu/cli/commands.hpp"
#include "vantu/cli/config_file.hpp"
#include "vantu/cli/thread_count.hpp"

namespace vantu {

namespace {

// What a row runs: a case of SpecialCommand by its index, or the plain evaluation (the
// row taken when no command option is given).
using CommandKey = std::size_t;
// One past the last index of the variant, so it equals no case's index: with three cases, 0 to 2,
// it would be 3.
constexpr CommandKey plainEvaluation = std::variant_size_v<SpecialCommand>;

// Steps through the variant's alternatives at compile time until the type matches. A type that is
// not in the variant runs past the last index and does not compile.
template <typename Case, std::size_t index = 0>
constexpr CommandKey command() {
  if constexpr (std::is_same_v<std::variant_alternative_t<index, SpecialCommand>, Case>) {
    return index;
  } else {
    return command<Case, index + 1>();
  }
}

// Rows are aggregates written in this field order. A row that leaves out the last field gets null
// there and runs with or without a challenge directory.
struct CommandRow {
  CommandKey key;
  CommandFunction run;
  // What the command does, for "out of memory while ...".
  const char* step;
  // For a command on a challenge directory: printed, with exit code 1 and nothing run,
  // when no --expected-directory is given.
  const char* usageWithoutChallenge = nullptr;
};

// Rows are found by key, so their order does not matter.
constexpr CommandRow commandTable[] = {
    {plainEvaluation, runPlainEvaluation, "evaluating the outputs"},
    {command<special::Init>(), runInit, "creating the challenge", initUsageText},
    {command<special::LineByLine>(), runLineByLineCommand, "scoring the items"},
    {command<special::WorstFeatures>(), runWorstFeaturesCommand, "finding the worst features"},
    {command<special::Diff>(), runDiffCommand, "comparing the outputs"},
    {command<special::MostWorseningFeatures>(), runMostWorseningFeaturesCommand,
     "finding the most worsening features"},
    {command<special::PrintVersion>(), runVersion, "printing the version"},
    {command<special::JustTokenize>(), runJustTokenize, "tokenizing"},
    {command<special::Submit>(), runSubmit, "submitting the solution"},
    {command<special::Validate>(), runValidate, "validating the challenge", validateUsageText},
    {command<special::ListMetrics>(), runListMetrics, "listing the metrics"},
    {command<special::OracleItemBased>(), runOracleItemBased, "building the oracle"},
    {command<special::TrainModel>(), runTrain, "training the model"},
    {command<special::Infer>(), runInfer, "inferring with the model"},
};

// The upper bound is included, as it is the key of the plain evaluation. A new case in
// SpecialCommand leaves one key with a count of 0, so the build stops until its row is added; a
// repeated row gives 2 and stops it too.
constexpr bool everyCommandHasOneRow() {
  for (CommandKey key = 0; key <= plainEvaluation; ++key) {
    if (std::ranges::count(commandTable, key, &CommandRow::key) != 1) return false;
  }
  return true;
}
static_assert(everyCommandHasOneRow(), "the command table has one row per command");

// The check above gives every index a row, so the end is reached only for a variant left without a
// value, whose index is std::variant_npos.
const CommandRow& rowOf(const std::optional<SpecialCommand>& selected) {
  const CommandKey key = selected ? selected->index() : plainEvaluation;
  for (const CommandRow& row : commandTable) {
    if (row.key == key) return row;
  }
  support::fatal("no row in the command table for command " + std::to_string(key));
}

int runCommand(const VantuOptions& options) {
  const CommandRow& row = rowOf(options.specialCommand);
  if (row.usageWithoutChallenge != nullptr && !options.specification.expectedDirectory) {
    std::cout << row.usageWithoutChallenge << '\n';
    return 1;
  }
  return support::duringStep(row.step, [&] { return row.run(options); });
}

}  // namespace

RunOutcome parseOptionsAndRun(const std::vector<std::string>& arguments) {
  // The argument true lets config.txt be read, so running out of memory over that file is also
  // reported under this step.
  OptionsParseResult parsed =
      support::duringStep("reading the options", [&] { return parseOptionsWithConfig(true, arguments); });
  if (auto* failure = std::get_if<support::ParseFailure>(&parsed)) return std::move(*failure);
  VantuOptions& options = std::get<VantuOptions>(parsed);
  options.specification.threads = runThreadCount();
  return runCommand(options);
}

}  // namespace vantu
