/*
 * Reads a challenge's config.txt and puts its words in front of the arguments. The arguments are
 * first parsed alone, because they tell which directory to look in, and parsed again behind the
 * file's words once the file has been found, read and checked. Text becomes words in two stages:
 * tokenizeConfigText settles what each backslash means, then configWords joins the literal
 * characters between separators. If the first parse fails or there is no file, its result is
 * returned as it is.
 */
#include "vantu/cli/config_file.hpp"

#include <array>
#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/descriptor.hpp"
#include "support/line_stream.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"
#include "vantu/challenge/validation_exception.hpp"
#include "vantu/challenge/validation_file_checks.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

// The text of config.txt; no longer than the longest line any reader takes. What stands
// there is looked at before anything is read (opened without blocking, so that a FIFO
// cannot hold the run): only a regular file is read.
std::string readConfigText(const std::string& path) {
  const support::Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.isOpen()) throw std::runtime_error("cannot open `" + path + "'");
  struct stat status {};
  // The status comes from the open descriptor, not the path, so the type checked is that of the
  // very file read below, even if the path is replaced meanwhile.
  if (::fstat(file.get(), &status) != 0) throw std::runtime_error("cannot read `" + path + "'");
  if (!S_ISREG(status.st_mode)) throw ValidationException(validation::NotARegularFile{path});
  std::string text;
  std::array<char, 64 * 1024> buffer;
  while (true) {
    // A read may return less than the buffer holds before the end, so only a count of 0 ends the
    // loop. A read interrupted by a signal is tried again.
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read `" + path + "'");
    }
    text.append(buffer.data(), static_cast<std::size_t>(count));
    // Tested after each block, so a huge file is given up at most 64 KiB past the limit.
    if (text.size() > support::kMaxLineLength) {
      throw std::runtime_error("longer than " + std::string(support::kMaxLineLengthText) + ": `" + path + "'");
    }
  }
  // The whole text is checked at once, because a character of several bytes may be split between
  // two blocks.
  if (!support::isValidUtf8(text)) throw std::runtime_error("not a UTF-8 text: `" + path + "'");
  return text;
}

// Shows the option as it was written and adds the long name if that differs: -x with the long name
// extra would appear as -x (--extra), and --extra just once.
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
    // With four words from config.txt, words 0 to 3 are checked and word 4 is the first argument.
    // Stopping here relies on the options being listed in word order.
    if (option.word >= configWordCount) break;
    if (!option.mayStandInConfig) {
      throw VantuException(failure::OtherException{configRefusal(option, path)});
    }
  }
}

// Used for both the path of config.txt and the link check, so the two agree on the directory.
std::string configDirectory(const VantuOptions& options) {
  const VantuSpecification& specification = options.specification;
  return specification.expectedDirectory.value_or(specification.outDirectory);
}

// --validate checks what will be published: it reads no config.txt that leads out of the
// challenge.
bool validatesTheChallenge(const VantuOptions& options) {
  return options.specialCommand && std::holds_alternative<special::Validate>(*options.specialCommand);
}

}  // namespace

OptionsParseResult parseOptionsWithConfig(bool readConfig, const std::vector<std::string>& arguments) {
  OptionsParseResult first = parseOptions(arguments);
  if (!readConfig || std::holds_alternative<support::ParseFailure>(first)) return first;
  // This refers into `first`, which must stay unchanged while the options are in use.
  const VantuOptions& options = std::get<VantuOptions>(first);
  const std::string path = configFilePath(options);
  if (!support::fileExists(path)) return first;
  // Must come before the reading, or a file outside the challenge would be read.
  if (validatesTheChallenge(options)) refuseLinkOutOfChallenge(configDirectory(options), path);
  std::vector<std::string> combined = configWords(readConfigText(path));
  // Taken before the arguments are appended, as the border between the two cannot be told
  // afterwards.
  const std::size_t configWordCount = combined.size();
  combined.insert(combined.end(), arguments.begin(), arguments.end());
  refuseCommandLineOnlyOptions(combined, configWordCount, path);
  // Starts afresh, keeping nothing of the first parse. A directory option in config.txt does not
  // lead to another config.txt.
  return parseOptions(combined);
}

std::string configFilePath(const VantuOptions& options) {
  return support::joinPath(configDirectory(options), std::string(configFileName));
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

// Quotation marks are ordinary characters here, so only a backslash can put a space into a word.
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
            // Neighbouring separators leave the word empty, and nothing is added for them.
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
          }
        },
        token);
  }
  // The last word may have no separator after it.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace vantu
