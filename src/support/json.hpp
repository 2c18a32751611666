#pragma once

// A JSON reader and writer that keeps numbers exact. The reader takes one value per
// text (RFC 8259, with raw control characters accepted inside strings); the writer
// gives compact text with the members of every object sorted by key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantu::support {

struct JsonNull {
  friend bool operator==(JsonNull, JsonNull) = default;
};

// An exact decimal: (negative ? -1 : 1) × coefficient × 10^exponent. The coefficient is
// a digit string without leading zeros ("0" for zero); the exponent is the written
// exponent minus the number of digits after the decimal point (2.50 is 250 and -2).
// Zero is never negative.
struct JsonNumber {
  bool negative = false;
  std::string coefficient = "0";
  std::int64_t exponent = 0;
  friend bool operator==(const JsonNumber&, const JsonNumber&) = default;
};

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
struct JsonMember;
// The members in the order of the text; a key occurs at most once (the reader keeps the
// first member of a repeated key).
using JsonObject = std::vector<JsonMember>;

struct JsonValue {
  std::variant<JsonNull, bool, JsonNumber, std::string, JsonArray, JsonObject> value;
  friend bool operator==(const JsonValue&, const JsonValue&) = default;
};

struct JsonMember {
  std::string key;
  JsonValue value;
  friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

// The deepest nesting of arrays and objects the reader accepts.
inline constexpr int kMaxJsonDepth = 1000;

// Reads `text` (UTF-8) as exactly one JSON value with optional white space (SPACE, TAB,
// LINE FEED, CARRIAGE RETURN) around it; nothing when the text is not such a value.
std::optional<JsonValue> parseJson(std::string_view text);

// The member of `object` with exactly this key, or null.
const JsonValue* findMember(const JsonObject& object, std::string_view key);

// Compact JSON text: no white space, object members sorted by key (code point order),
// strings escaped with \" \\ \n \r \t and \u00xx for the other codes below 0x20, every
// other character written as itself, numbers by renderJsonNumber.
std::string renderJsonCompact(const JsonValue& value);

// The text of an exact number: integers in plain digits while the magnitude is at most
// 10^19; numbers written with a fraction in fixed form (at least one digit after the
// point) when 0.1 <= |x| < 10^7 or x is zero, otherwise in scientific form d.ddd e N.
std::string renderJsonNumber(const JsonNumber& number);

}  // namespace vantu::support
