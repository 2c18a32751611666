/*
 * Turns a model file into rules with compiled expressions, and a model back into YAML. Reading
 * goes from the bytes of the file to a generic value, then to the rules, each checked for its
 * members and its pattern. Below readModelFile a wrong value is returned as a ModelValueFailure
 * inside a variant, not thrown, and the first one ends the conversion; readModelFile turns it into
 * a ModelFileError with the path. Apart from this, the name of the model type can be recognised in
 * a text that may wrap it in parentheses.
 */
#include "vantu/challenge/model.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/line_stream.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"
#include "support/yaml.hpp"

namespace vantu {

namespace {

constexpr std::string_view kModelTypeName = "SimpleMixEnsemble";

// Works by whole UTF-8 characters: `next` runs ahead over one character, and `position` follows
// only if that was a space. The result is at most text.size().
std::size_t skipSpace(std::string_view text, std::size_t position) {
  while (position < text.size()) {
    std::size_t next = position;
    if (!support::isWordSeparatorSpace(support::decodeUtf8At(text, next))) break;
    position = next;
  }
  return position;
}

const char* kindName(const support::JsonValue& value) {
  return std::visit(support::Overloaded{
                        [](const support::JsonNull&) { return "Null"; },
                        [](bool) { return "Boolean"; },
                        [](const support::JsonNumber&) { return "Number"; },
                        [](const std::string&) { return "String"; },
                        [](const support::JsonArray&) { return "Array"; },
                        [](const support::JsonObject&) { return "Object"; },
                    },
                    value.value);
}

// A rule whose `out` is the number 5 gives the path "$.out" and the message "expected String,
// encountered Number".
ModelValueFailure expected(std::string path, std::string_view type, const support::JsonValue& found) {
  return {std::move(path), "expected " + std::string(type) + ", encountered " + kindName(found)};
}

// The text of the string member `key` of a rule, or why there is none.
std::variant<std::string, ModelValueFailure> stringMember(const support::JsonObject& rule, const std::string& key) {
  const support::JsonValue* member = support::findMember(rule, key);
  if (member == nullptr) return ModelValueFailure{"$", "key \"" + key + "\" not present"};
  if (const auto* text = std::get_if<std::string>(&member->value)) return *text;
  return expected("$." + key, "String", *member);
}

// Members are checked in a fixed order, so a rule that lacks both is reported for "regex" alone;
// keys other than "regex" and "out" are not looked at. The "$" in a failure's path stands for this
// one rule, not for the whole list.
std::variant<SimpleMixEnsembleModelRule, ModelValueFailure> ruleFromValue(const support::JsonValue& value) {
  const auto* object = std::get_if<support::JsonObject>(&value.value);
  if (object == nullptr) return expected("$", "SimpleMixEnsembleModelRule", value);
  std::variant<std::string, ModelValueFailure> pattern = stringMember(*object, "regex");
  if (auto* failure = std::get_if<ModelValueFailure>(&pattern)) return std::move(*failure);
  std::variant<std::string, ModelValueFailure> out = stringMember(*object, "out");
  if (auto* failure = std::get_if<ModelValueFailure>(&out)) return std::move(*failure);
  try {
    // The pattern is only lent to the compiler, because the handler below still quotes it; `out`
    // is not needed again and can be moved.
    return SimpleMixEnsembleModelRule{compileRulePattern(std::get<std::string>(pattern)),
                                      std::get<std::string>(std::move(out))};
  } catch (const support::RegexCompileError& error) {
    return ModelValueFailure{"$.regex", "cannot compile `" + std::get<std::string>(pattern) +
                                            "`: " + error.what() + " at offset " +
                                            std::to_string(error.offset())};
  }
}

std::string readWholeFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs that this process starts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means that a part of the path before the last is not a directory, so the file cannot
    // exist and counts as not found too.
    if (errno == ENOENT || errno == ENOTDIR) throw ModelFileError("Yaml file not found: " + path);
    throw ModelFileError("Cannot read the model file `" + path + "`: " + std::strerror(errno));
  }
  std::string text;
  char buffer[65536];
  while (true) {
    // A read may deliver less than was asked for without being at the end; only a count of 0 ends
    // the loop.
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
      // Checked after each piece, so the text exceeds the limit by at most one buffer of 65536
      // bytes before the reading stops, however long the file is.
      if (text.size() > support::kMaxLineLength) {
        ::close(fd);
        throw ModelFileError("Cannot read the model file `" + path + "`: longer than " +
                             std::string(support::kMaxLineLengthText));
      }
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      // Saved first, because close may overwrite errno before the message is made.
      const int error = errno;
      ::close(fd);
      throw ModelFileError("Cannot read the model file `" + path + "`: " + std::strerror(error));
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

// Accepts the name inside any number of matching parentheses, with space allowed before each of
// them and before the name: "( (SimpleMixEnsemble) )" is taken, "((SimpleMixEnsemble)" is not,
// since two were opened and only one is closed.
std::optional<ModelType> readSimpleMixEnsembleName(std::string_view text) {
  std::size_t position = skipSpace(text, 0);
  std::size_t parentheses = 0;
  while (position < text.size() && text[position] == '(') {
    ++parentheses;
    position = skipSpace(text, position + 1);
  }
  // `position` never exceeds the length, so substr cannot throw; on a text that is too short it
  // returns a shorter piece, which compares unequal.
  if (text.substr(position, kModelTypeName.size()) != kModelTypeName) return std::nullopt;
  position += kModelTypeName.size();
  for (std::size_t i = 0; i < parentheses; ++i) {
    position = skipSpace(text, position);
    if (position >= text.size() || text[position] != ')') return std::nullopt;
    ++position;
  }
  // Whatever is left over, such as one closing parenthesis too many, makes the text invalid.
  if (position != text.size()) return std::nullopt;
  return ModelType::SimpleMixEnsemble;
}

// A pattern that does not compile leaves here as a RegexCompileError, which ruleFromValue turns
// into a failure at "$.regex".
support::Regex compileRulePattern(std::string_view pattern) {
  return support::Regex::compile(pattern, support::Regex::Mode::Bytes, /*jit=*/true, support::Regex::Newline::Lf);
}

// Builds the shape that modelFromValue reads: a bare array with one object per rule, in rule
// order, and "regex" before "out". Both texts pass through sanitizeUtf8, as a pattern or a file
// name may hold bytes that are not valid UTF-8.
support::JsonValue modelToValue(const SimpleMixEnsembleModel& model) {
  support::JsonArray rules;
  rules.reserve(model.simpleMixEnsembleRules.size());
  for (const SimpleMixEnsembleModelRule& rule : model.simpleMixEnsembleRules) {
    support::JsonObject members;
    members.push_back({"regex", support::JsonValue{support::sanitizeUtf8(rule.ruleRegex.pattern())}});
    members.push_back({"out", support::JsonValue{support::sanitizeUtf8(rule.ruleOut)}});
    rules.push_back(support::JsonValue{std::move(members)});
  }
  return support::JsonValue{std::move(rules)};
}

std::string ModelValueFailure::text() const { return "Error in " + path + ": " + message; }

// An empty array is valid and gives a model without rules, for which ModelMixer appends nothing to
// a line. On a failure the rules converted so far are dropped.
std::variant<SimpleMixEnsembleModel, ModelValueFailure> modelFromValue(const support::JsonValue& value) {
  const auto* elements = std::get_if<support::JsonArray>(&value.value);
  if (elements == nullptr) return expected("$", "SimpleMixEnsembleModel", value);
  SimpleMixEnsembleModel model;
  model.simpleMixEnsembleRules.reserve(elements->size());
  for (const support::JsonValue& element : *elements) {
    std::variant<SimpleMixEnsembleModelRule, ModelValueFailure> rule = ruleFromValue(element);
    if (auto* failure = std::get_if<ModelValueFailure>(&rule)) return std::move(*failure);
    model.simpleMixEnsembleRules.push_back(std::get<SimpleMixEnsembleModelRule>(std::move(rule)));
  }
  return model;
}

std::string renderModel(const SimpleMixEnsembleModel& model) { return support::renderYaml(modelToValue(model)); }

SimpleMixEnsembleModel readModelFile(const std::string& path) {
  const std::string text = readWholeFile(path);
  // Returns the exception and does not throw it, so that the throw stays visible at each use; YAML
  // errors and wrong values thus share one prefix.
  const auto invalid = [&path](const std::string& why) {
    return ModelFileError("Invalid model file `" + path + "`: " + why);
  };
  support::JsonValue value;
  try {
    value = support::parseYaml(text);
  } catch (const support::YamlError& error) {
    throw invalid(error.what());
  }
  std::variant<SimpleMixEnsembleModel, ModelValueFailure> model = modelFromValue(value);
  // For a model file m.yaml with a number as `out`, the message reads "Invalid model file
  // `m.yaml`: Error in $.out: expected String, encountered Number".
  if (const auto* failure = std::get_if<ModelValueFailure>(&model)) throw invalid(failure->text());
  return std::get<SimpleMixEnsembleModel>(std::move(model));
}

}  // namespace vantu
