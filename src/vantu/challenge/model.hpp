#pragma once

// The model of --train and --infer: an ordered list of rules, each a regular expression and
// the file name of the output it takes its text from; and the model file, a YAML sequence
// of mappings with the string members "regex" and "out".

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/json.hpp"
#include "support/regex.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

struct SimpleMixEnsembleModelRule {
  support::Regex ruleRegex;  // its pattern() is what the model file keeps
  std::string ruleOut;
};

struct SimpleMixEnsembleModel {
  std::vector<SimpleMixEnsembleModelRule> simpleMixEnsembleRules;
};

// The value of --train: "SimpleMixEnsemble" alone, after optional white space, in any
// number of parentheses with white space before each; nothing after the last one.
std::optional<ModelType> readSimpleMixEnsembleName(std::string_view text);

// A rule's pattern compiled for matching lines: bytes, no options, LINE FEED as the
// newline whatever PCRE2 was built with, JIT. Throws support::RegexCompileError.
support::Regex compileRulePattern(std::string_view pattern);

// An array of {"regex": pattern (bad UTF-8 bytes as U+FFFD), "out": ruleOut}, in order.
support::JsonValue modelToValue(const SimpleMixEnsembleModel& model);

// Why a value is no model: where ("$", "$.regex", "$.out") and what.
struct ModelValueFailure {
  std::string path;
  std::string message;
  // "Error in <path>: <message>"
  std::string text() const;
};

// The model of a value, or the first failure: the value is no array, an element no
// object, "regex" or "out" missing or no string, or a pattern PCRE2 rejects (at
// "$.regex", with PCRE2's message). Members other than the two are ignored.
std::variant<SimpleMixEnsembleModel, ModelValueFailure> modelFromValue(const support::JsonValue& value);

// The model file's text: "[]\n" for no rule, else per rule "- regex: ...\n  out: ...\n".
std::string renderModel(const SimpleMixEnsembleModel& model);

// A model file that cannot be read or holds no model.
class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The model in the file at `path`, every rule compiled. Throws ModelFileError:
// "Yaml file not found: <path>", or "Invalid model file `<path>`: " and why.
SimpleMixEnsembleModel readModelFile(const std::string& path);

}  // namespace vantu
