#pragma once

// Parameters carried in the names of output files: out-lr=0.5,n=10.tsv is the output
// "out" with lr = 0.5 and n = 10. The directory and the extensions are removed first,
// keeping a "." between two digits; a name that does not read as
// name "-" key "=" value {"," key "=" value} is the whole name without parameters.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/sources/smart_source.hpp"

namespace vantu {

struct OutputFileParsed {
  std::string outputName;
  std::map<std::string, std::string> outputParams;  // by code point order of the names
  friend bool operator==(const OutputFileParsed&, const OutputFileParsed&) = default;
};

// A file's path through parseParamsFromFilePath; any other source gives its text as the
// name ("-" for standard input, the address with credentials hidden for http and https)
// and no parameters. NoSource, which names no output, gives the empty name.
OutputFileParsed parseParamsFromSourceSpec(const SmartSourceSpec& source);

// Works on the text alone, never on the file system; never fails.
OutputFileParsed parseParamsFromFilePath(std::string_view path);

// Every "." between two ASCII digits replaced by U+2022, matches taken from left to right
// without overlap ("1.2.3" guards only the first dot); and back.
std::string protectDecimalPoints(std::string_view text);
std::string restoreDecimalPoints(std::string_view text);

// The parsed name and pairs of a prepared base name, or the whole text and no parameters.
OutputFileParsed parseOutputFileName(std::string_view preparedBaseName);

// The pairs in order; the last pair of a key wins.
std::map<std::string, std::string> paramsFromPairs(
    const std::vector<std::pair<std::string, std::string>>& pairs);

struct ParsedOutputFileName {
  std::string name;
  std::vector<std::pair<std::string, std::string>> pairs;
  friend bool operator==(const ParsedOutputFileName&, const ParsedOutputFileName&) = default;
};

// The whole text as name "-" [pair {"," pair}]; empty when it does not read so. The name
// is taken as it stands, keys and values are trimmed of white space.
std::optional<ParsedOutputFileName> outputFileNameParser(std::string_view text);

struct ParsedPair {
  std::string key;
  std::string value;
  std::size_t end;  // the position after the value
};

// One key "=" value at `position` (the key at least one character before trimming); empty
// when there is none there.
std::optional<ParsedPair> parameterPairParser(std::string_view text, std::size_t position);

}  // namespace vantu
