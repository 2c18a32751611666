// The rules of an --infer model matched against long lines: the first byte picks the
// length of the lines; up to the first NUL byte the rest is the model file, read from a
// memory file by its path; after it, each line makes the line of one output (taken in
// turn for the outputs the rules name): its text up to the first TAB repeated to that
// length, then the text after the TAB once.
// The mixed line is made as --infer makes it (JIT-compiled rules) and again with every
// rule run by PCRE2's interpreter. Where neither reports a limit, the two must be the
// same text: an error of the matcher (such as a JIT stack too small for the line) must
// never pass for a line without matches.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "support/regex.hpp"
#include "vantu/challenge/inference.hpp"
#include "vantu/challenge/model.hpp"
#include "vantu/evaluation/preprocessing.hpp"

namespace {

using namespace vantu;

// Short lines, and lines past the few hundred characters at which a deep backtracking
// search outgrows PCRE2's default JIT stack.
constexpr std::size_t kLineLengths[] = {0, 100, 1000, 2000, 4000};

std::optional<SimpleMixEnsembleModel> readFromMemory(std::string_view text) {
  std::optional<SimpleMixEnsembleModel> model;
  fuzz::ignoringInputErrors([&] {
    const fuzz::MemoryFile file(text);
    model = readModelFile(file.path());
  });
  return model;
}

// The outputs that the rules name, each once, in the order of their first rule.
std::vector<std::string> outputNames(const SimpleMixEnsembleModel& model) {
  std::vector<std::string> names;
  for (const SimpleMixEnsembleModelRule& rule : model.simpleMixEnsembleRules) {
    if (std::find(names.begin(), names.end(), rule.ruleOut) == names.end()) names.push_back(rule.ruleOut);
  }
  return names;
}

// The text before the first TAB repeated to `length` bytes (once for the length 0), then
// the text after it.
std::string lineOf(std::string_view piece, std::size_t length) {
  const std::size_t tab = piece.find('\t');
  const std::string_view repeated = piece.substr(0, tab);
  std::string line(repeated);
  while (!repeated.empty() && line.size() < length) line.append(repeated.substr(0, length - line.size()));
  if (tab != std::string_view::npos) line.append(piece.substr(tab + 1));
  return line;
}

// The mixed line with each rule's pattern run by the interpreter; nothing at a limit.
std::optional<std::string> mixedByInterpreter(const SimpleMixEnsembleModel& model,
                                              const std::vector<std::string>& names,
                                              const std::vector<std::string>& lines) {
  std::string mixed;
  try {
    for (std::size_t r = 0; r < model.simpleMixEnsembleRules.size(); ++r) {
      const SimpleMixEnsembleModelRule& rule = model.simpleMixEnsembleRules[r];
      const support::Regex interpreted = support::Regex::compile(rule.ruleRegex.pattern(), support::Regex::Mode::Bytes,
                                                                 /*jit=*/false, support::Regex::Newline::Lf);
      const std::size_t output = static_cast<std::size_t>(std::find(names.begin(), names.end(), rule.ruleOut) - names.begin());
      if (r > 0) mixed += ' ';
      appendAllMatches(interpreted, lines[output], mixed);
    }
  } catch (const support::RegexLimitExceeded&) {
    return std::nullopt;
  }
  return mixed;
}

std::optional<std::string> mixedByModel(const SimpleMixEnsembleModel& model, const std::vector<std::string>& names,
                                        const std::vector<std::string>& lines) {
  std::string mixed;
  try {
    ModelMixer(model, names, "fuzz").appendMixedLine(lines, mixed);
  } catch (const RuleLimitExceeded&) {
    return std::nullopt;
  }
  return mixed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::inputText(data, size);
  const std::size_t length = kLineLengths[fuzz::takeByte(text) % std::size(kLineLengths)];
  const std::size_t nul = text.find('\0');
  const std::optional<SimpleMixEnsembleModel> model = readFromMemory(text.substr(0, nul));
  if (!model) return 0;

  const std::vector<std::string> names = outputNames(*model);
  const std::vector<std::string_view> pieces =
      fuzz::partsOf(nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1));
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < names.size(); ++i) lines.push_back(lineOf(pieces[i % pieces.size()], length));

  const std::optional<std::string> byModel = mixedByModel(*model, names, lines);
  if (!byModel) return 0;
  const std::optional<std::string> byInterpreter = mixedByInterpreter(*model, names, lines);
  if (byInterpreter) fuzz::require(*byModel == *byInterpreter, "the rules find what the interpreter finds");
  return 0;
}
