#include "vantu/cli/config_file.hpp"

#include <array>
#include <fstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "support/line_stream.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// The text of config.txt; no longer than the longest line any reader takes, so that a
// config.txt that never ends (a link to /dev/zero) cannot take all the memory there is.
std::string readConfigText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open `" + path + "'");
  std::string text;
  std::array<char, 64 * 1024> buffer;
  while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
    if (text.size() > support::kMaxLineLength) {
      throw std::runtime_error("longer than " + std::string(support::kMaxLineLengthText) + ": `" + path + "'");
    }
  }
  if (file.bad()) throw std::runtime_error("cannot read `" + path + "'");
  if (!support::isValidUtf8(text)) throw std::runtime_error("not a UTF-8 text: `" + path + "'");
  return text;
}

std::string configRefusal(const TakenOption& option, const std::string& path) {
  std::string named = option.written;
  if (named != "--" + option.longName) named += " (--" + option.longName + ")";
  return "config.txt may set evaluation options only, but it gives " + named + ": `" + path +
         std::string(backtickText);
}

// Refuses the words when an option that config.txt may not give is taken from one of its
// first `configWordCount` words (the words of config.txt at `path`).
void refuseCommandLineOnlyOptions(const std::vector<std::string>& words, std::size_t configWordCount,
                                  const std::string& path) {
  for (const TakenOption& option : takenOptions(words)) {
    if (option.word >= configWordCount) break;
    if (!option.mayStandInConfig) {
      throw VantuException(failure::OtherException{configRefusal(option, path)});
    }
  }
}

}  // namespace

OptionsParseResult parseOptionsWithConfig(bool readConfig, const std::vector<std::string>& arguments) {
  OptionsParseResult first = parseOptions(arguments);
  if (!readConfig || std::holds_alternative<support::ParseFailure>(first)) return first;
  const std::string path = configFilePath(std::get<VantuOptions>(first));
  if (!support::fileExists(path)) return first;
  std::vector<std::string> combined = configWords(readConfigText(path));
  const std::size_t configWordCount = combined.size();
  combined.insert(combined.end(), arguments.begin(), arguments.end());
  refuseCommandLineOnlyOptions(combined, configWordCount, path);
  return parseOptions(combined);
}

std::string configFilePath(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  return support::joinPath(specification.expectedDirectory.value_or(specification.outDirectory),
                  std::string(configFileName));
}

std::vector<ConfigToken> tokenizeConfigText(std::string_view text) {
  const std::u32string characters = support::decodeUtf8Lenient(text);
  std::vector<ConfigToken> tokens;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == U'\\' && i + 1 < characters.size()) {
      const char32_t escaped = characters[++i];
      if (!support::isWordSeparatorSpace(escaped)) tokens.push_back(config::Literal{U'\\'});
      tokens.push_back(config::Literal{escaped});
    } else if (support::isWordSeparatorSpace(c)) {
      tokens.push_back(config::Separator{});
    } else {
      tokens.push_back(config::Literal{c});
    }
  }
  return tokens;
}

std::vector<std::string> configWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const ConfigToken& token : tokenizeConfigText(text)) {
    std::visit(
        [&](const auto& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_same_v<T, config::Literal>) {
            support::appendUtf8(word, t.character);
          } else {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
          }
        },
        token);
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace vantu
