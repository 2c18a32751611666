#pragma once

// YAML text to and from the JSON value model (support/json.hpp), over libyaml.
//
// Scalars resolve as YAML 1.1 plain words do: a quoted scalar is always a string; a plain
// one is null (null Null NULL ~ or nothing), a boolean (y yes on true / n no off false, in
// lower case, upper case or with a capital), a number when the whole text is one
// (isYamlNumberText), and a string otherwise. The writer quotes every string that would
// read back as something else, so a written string always reads back as that string.

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace vantu::support {

// A text that is not YAML (libyaml's description and position), or an unreadable file.
class YamlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An optional sign and decimal digits with an optional fraction and exponent ("12",
// "-3.5", ".5", "1e5"), or "0x" and hexadecimal digits, or "0o" and octal digits.
bool isYamlNumberText(std::string_view text);

// One of the 27 plain words that read as a boolean or null, or are an indicator ("*").
bool isYamlReservedWord(std::string_view text);

// Block-style YAML of the value: implicit document start and end, two-space indentation,
// non-ASCII characters as UTF-8. Members keep their order; the empty array is "[]".
// Strings must be valid UTF-8.
std::string renderYaml(const JsonValue& value);

// The single document of `text` (an empty text gives null). Throws YamlError for text
// that is not YAML, for more than one document, and for aliases, which are not read.
JsonValue parseYaml(std::string_view text);

}  // namespace vantu::support
