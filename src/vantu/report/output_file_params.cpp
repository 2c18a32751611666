/*
 * Turns an output's source into a name and a map of parameters by cutting text in stages. A file
 * path loses its directory and extensions, with decimal points masked while the cut is made, and
 * what is left goes to a small hand-written parser. That parser passes positions forward instead
 * of copying the rest of the text, and it accepts a name only if it consumes all of it. A name it
 * refuses is kept whole as the output name, so odd file names are not errors here.
 */
#include "vantu/report/output_file_params.hpp"

#include <span>
#include <variant>

#include "support/paths.hpp"
#include "support/utf8.hpp"
#include "text/regex_rewrite.hpp"

namespace vantu {
namespace {

constexpr std::string_view kGuard = "\u2022";  // stands in for a decimal point

// The rule is a function-local static, so the pattern is compiled once, on the first call. The two
// captured digits are written back around the guard, so only the dot changes.
const RewriteRule& decimalPointRule() {
  static const RewriteRule rule{
      compilePattern(R"(([0-9])\.([0-9]))"),
      CaptureGroups{[](std::span<const std::string_view> groups, std::string& out) {
        out += groups[0];
        out += kGuard;
        out += groups[1];
      }}};
  return rule;
}

std::string trimmed(std::string_view text) { return std::string(support::trimSpace(text)); }

// When `c` is absent, rfind gives npos, the largest size_t, and the min turns it into the full
// length, so the text comes back uncut.
std::string_view beforeLast(std::string_view text, char c) {
  return text.substr(0, std::min(text.rfind(c), text.size()));
}

std::string_view beforeFirst(std::string_view text, char c) {
  return text.substr(0, std::min(text.find(c), text.size()));
}

}  // namespace

OutputFileParsed parseParamsFromSourceSpec(const SmartSourceSpec& source) {
  struct Parse {
    const SmartSourceSpec& source;
    OutputFileParsed operator()(const FilePathSpec& file) const {
      return parseParamsFromFilePath(file.path);
    }
    OutputFileParsed operator()(const NoSource&) const { return {}; }
    OutputFileParsed operator()(const Stdin&) const { return sourceText(); }
    OutputFileParsed operator()(const Http&) const { return sourceText(); }
    OutputFileParsed operator()(const Https&) const { return sourceText(); }
    OutputFileParsed operator()(const GitSpec&) const { return sourceText(); }
    OutputFileParsed sourceText() const { return {recoverPath(source), {}}; }
  };
  return std::visit(Parse{source}, source);
}

// The last extension goes before the guarding, so one that starts with a digit is not taken for
// decimals: "out-n=1.7z" gives "out-n=1". Further extensions go at the first unguarded dot:
// "out-lr=0.5.tsv.gz" becomes "out-lr=0.5.tsv", then "out-lr=0.5" with its dot guarded through the
// cut.
OutputFileParsed parseParamsFromFilePath(std::string_view path) {
  const std::string_view withoutExtension = beforeLast(support::lastPathComponent(path), '.');
  const std::string guarded = protectDecimalPoints(withoutExtension);
  return parseOutputFileName(restoreDecimalPoints(beforeFirst(guarded, '.')));
}

std::string protectDecimalPoints(std::string_view text) { return rewriteAll(decimalPointRule(), text); }

std::string restoreDecimalPoints(std::string_view text) {
  std::string restored;
  restored.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t guard = text.find(kGuard); guard != std::string_view::npos;
       guard = text.find(kGuard, start)) {
    restored += text.substr(start, guard - start);
    restored += '.';
    // The guard takes several bytes in UTF-8, so the scan skips its whole size, not one character.
    start = guard + kGuard.size();
  }
  restored += text.substr(start);
  return restored;
}

OutputFileParsed parseOutputFileName(std::string_view preparedBaseName) {
  if (auto parsed = outputFileNameParser(preparedBaseName)) {
    return {std::move(parsed->name), paramsFromPairs(parsed->pairs)};
  }
  return {std::string(preparedBaseName), {}};
}

std::map<std::string, std::string> paramsFromPairs(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::map<std::string, std::string> params;
  for (const auto& [key, value] : pairs) params[key] = value;
  return params;
}

// The name ends at the first dash, so later dashes belong to keys or values: "my-out-n=1" is "my"
// with "out-n" = "1". A dash with nothing after it is accepted without pairs.
std::optional<ParsedOutputFileName> outputFileNameParser(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == 0 || dash == std::string_view::npos) return std::nullopt;
  ParsedOutputFileName parsed{std::string(text.substr(0, dash)), {}};
  std::size_t position = dash + 1;
  if (auto pair = parameterPairParser(text, position)) {
    parsed.pairs.emplace_back(std::move(pair->key), std::move(pair->value));
    position = pair->end;
    while (position < text.size() && text[position] == ',') {
      auto next = parameterPairParser(text, position + 1);
      // The position stays on the comma when no pair follows it, so the length check below refuses
      // "out-a=1,".
      if (!next) break;
      parsed.pairs.emplace_back(std::move(next->key), std::move(next->value));
      position = next->end;
    }
  }
  if (position != text.size()) return std::nullopt;
  return parsed;
}

std::optional<ParsedPair> parameterPairParser(std::string_view text, std::size_t position) {
  const std::size_t keyEnd = std::min(text.find_first_of("=,", position), text.size());
  // The length test comes before text[keyEnd], which keeps the index in range.
  if (keyEnd == position || keyEnd == text.size() || text[keyEnd] != '=') return std::nullopt;
  // Only a comma ends a value, so it may be empty or hold "=": "a=b=c" gives "b=c".
  const std::size_t valueEnd = std::min(text.find(',', keyEnd + 1), text.size());
  return ParsedPair{trimmed(text.substr(position, keyEnd - position)),
                    trimmed(text.substr(keyEnd + 1, valueEnd - keyEnd - 1)), valueEnd};
}

}  // namespace vantu
