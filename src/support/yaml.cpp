/*
 * Converts between YAML text and JsonValue trees by exchanging events with libyaml. For writing,
 * Emitter walks the tree recursively and turns it into events, whose output libyaml hands back
 * through appendOutput. For reading, Parser pulls one event at a time and builds the tree by
 * recursive descent, with the current event as its only lookahead. Both directions use the same
 * word tables and the same number grammar, so what the writer must quote and what the reader takes
 * for a null, boolean or number stay in step.
 */
#include "support/yaml.hpp"

#include <yaml.h>

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <variant>

#include "support/fatal.hpp"
#include "support/overloaded.hpp"

namespace vantu::support {

namespace {

bool isDigitIn(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  if (base != 16) return false;
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The end of the run of digits of `base` that starts at `position`.
std::size_t digitsEnd(std::string_view text, std::size_t position, int base = 10) {
  while (position < text.size() && isDigitIn(text[position], base)) ++position;
  // With no digit at `position` the result is `position` itself, which is how callers detect an
  // empty run.
  return position;
}

// The base of a "0x" or "0o" text with at least one digit after it, or 0.
int prefixedIntegerBase(std::string_view text) {
  if (text.size() < 3 || text[0] != '0') return 0;
  // Only the lower-case letters count, so "0X1F" has no prefix base and, failing decimalParts too,
  // stays a string.
  const int base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 0;
  // Every character after the prefix must be a digit of the base: "0o17" gives 8, while "0o18"
  // stops at the 8 and gives 0.
  if (base == 0 || digitsEnd(text, 2, base) != text.size()) return 0;
  return base;
}

// The parts of a decimal number text: [sign] integer [. fraction] [e|E [sign] exponent].
struct DecimalParts {
  bool negative = false;
  // Views into the parsed text, valid only while it lives. The exponent keeps its sign: "1e-5" has
  // integer "1" and exponent "-5".
  std::string_view integer, fraction, exponent;
};

// Scans once from left to right, each part starting where the last ended. "-3.5e2" gives negative,
// "3", "5" and "2".
std::optional<DecimalParts> decimalParts(std::string_view text) {
  DecimalParts parts;
  std::size_t position = 0;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    parts.negative = text[position] == '-';
    ++position;
  }
  std::size_t end = digitsEnd(text, position);
  parts.integer = text.substr(position, end - position);
  position = end;
  if (position < text.size() && text[position] == '.') {
    end = digitsEnd(text, position + 1);
    parts.fraction = text.substr(position + 1, end - position - 1);
    position = end;
  }
  // One side of the point may be empty, as in "5." or ".5", but not both, so "." and a lone sign
  // are no numbers.
  if (parts.integer.empty() && parts.fraction.empty()) return std::nullopt;
  if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
    const std::size_t exponentStart = position + 1;
    std::size_t digitsStart = exponentStart;
    if (digitsStart < text.size() && (text[digitsStart] == '+' || text[digitsStart] == '-')) ++digitsStart;
    end = digitsEnd(text, digitsStart);
    // An "e" needs digits after it: "1e" and "1e+" are strings, not numbers with a zero exponent.
    if (end == digitsStart) return std::nullopt;
    parts.exponent = text.substr(exponentStart, end - exponentStart);
    position = end;
  }
  // Anything left over, as in "12abc" or "1.2.3", makes the whole text a non-number.
  if (position != text.size()) return std::nullopt;
  return parts;
}

// The value of decimal digits with an optional sign; 0 for the empty text.
mpz_class signedInteger(std::string_view text) {
  if (text.empty()) return 0;
  const bool negative = text[0] == '-';
  // GMP's string parser accepts no leading '+', so the sign is taken off here and a minus applied
  // afterwards.
  if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
  mpz_class value(std::string(text), 10);
  return negative ? mpz_class(-value) : value;
}

// Keeps the number exact, as decimal digits and a power of ten, without going through floating
// point: "12.50" becomes coefficient "1250" and exponent -2. The text must already have passed
// isYamlNumberText.
JsonNumber numberOfText(std::string_view text) {
  JsonNumber number;
  if (const int base = prefixedIntegerBase(text)) {
    number.coefficient = mpz_class(std::string(text.substr(2)), base).get_str();
    return number;
  }
  const std::optional<DecimalParts> parts = decimalParts(text);
  if (!parts) fatal("numberOfText: not a number text");
  std::string digits = std::string(parts->integer) + std::string(parts->fraction);
  // For a text of zeros the search gives npos, which is capped to the length, so nothing remains
  // and the zero case below is taken.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  // Returns before sign and exponent are stored, so "-0.0" loses its sign and a zero with a huge
  // exponent is not out of range.
  if (digits.empty()) return number;  // zero
  number.negative = parts->negative;
  number.coefficient = std::move(digits);
  // Each fraction digit moved into the coefficient lowers the exponent by one: "1.5e3" gives 15
  // and 3 - 1 = 2. The sum is done in mpz_class because the written exponent may have more digits
  // than a long can hold.
  const mpz_class scaled = signedInteger(parts->exponent) - static_cast<long>(parts->fraction.size());
  if (!scaled.fits_slong_p()) throw YamlError("number out of range: " + std::string(text));
  number.exponent = scaled.get_si();
  return number;
}

// These tables serve both scalar(), which reads the words, and isYamlReservedWord, which makes the
// writer quote them. A word added here changes both together.
constexpr std::array<std::string_view, 3> kNullWords = {"null", "Null", "NULL"};
constexpr std::array<std::string_view, 11> kTrueWords = {"y",  "Y",  "yes",  "Yes",  "YES", "on",
                                                         "On", "ON", "true", "True", "TRUE"};
constexpr std::array<std::string_view, 11> kFalseWords = {"n",   "N",   "no",    "No",    "NO", "off",
                                                          "Off", "OFF", "false", "False", "FALSE"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& words, std::string_view text) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

// ---------------------------------------------------------------------------
// Writing

int appendOutput(void* target, unsigned char* buffer, size_t size) {
  static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(buffer), size);
  // A nonzero result tells libyaml that the write succeeded.
  return 1;
}

// Good for one document: document() ends the stream and moves the text out. It can't be copied,
// since libyaml holds the address of text_.
class Emitter {
 public:
  Emitter() {
    if (!yaml_emitter_initialize(&emitter_)) throw std::bad_alloc();
    yaml_emitter_set_output(&emitter_, appendOutput, &text_);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_indent(&emitter_, 2);
  }
  ~Emitter() { yaml_emitter_delete(&emitter_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  std::string document(const JsonValue& value) {
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    emit(event);
    // The final 1 marks the start as implicit, so no "---" is written.
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
    emit(event);
    node(value);
    yaml_document_end_event_initialize(&event, 1);
    emit(event);
    yaml_stream_end_event_initialize(&event);
    emit(event);
    // Taken only after the stream end event, by which time libyaml has flushed its buffer into
    // text_.
    return std::move(text_);
  }

 private:
  void node(const JsonValue& value) {
    std::visit(Overloaded{
                   [&](const JsonNull&) { scalar("null", YAML_PLAIN_SCALAR_STYLE); },
                   [&](bool b) { scalar(b ? "true" : "false", YAML_PLAIN_SCALAR_STYLE); },
                   [&](const JsonNumber& number) { scalar(renderJsonNumber(number), YAML_PLAIN_SCALAR_STYLE); },
                   [&](const std::string& text) { string(text); },
                   [&](const JsonArray& array) { sequence(array); },
                   [&](const JsonObject& object) { mapping(object); },
               },
               value.value);
  }

  // Plain where YAML allows it and the text would not read back as another kind;
  // libyaml quotes by itself the texts that cannot be plain.
  void string(const std::string& text) {
    // Quotes texts such as "yes", "1e5" or the empty one, which scalar() would otherwise read as a
    // boolean, a number or null.
    const bool mustQuote = text.empty() || isYamlReservedWord(text) || isYamlNumberText(text);
    scalar(text, mustQuote ? YAML_SINGLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
  }

  void sequence(const JsonArray& array) {
    yaml_event_t event;
    yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
    emit(event);
    for (const JsonValue& element : array) node(element);
    yaml_sequence_end_event_initialize(&event);
    emit(event);
  }

  void mapping(const JsonObject& object) {
    yaml_event_t event;
    yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
    emit(event);
    for (const JsonMember& member : object) {
      // Keys get the same quoting as string values, so a key "12" is written in quotes.
      string(member.key);
      node(member.value);
    }
    yaml_mapping_end_event_initialize(&event);
    emit(event);
  }

  void scalar(const std::string& text, yaml_scalar_style_t style) {
    yaml_event_t event;
    // The cast only fits libyaml's parameter type; the bytes are copied into the event.
    auto* bytes = reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data()));
    // Both implicit flags are set because no tag is given; libyaml refuses an untagged scalar
    // without them.
    if (!yaml_scalar_event_initialize(&event, nullptr, nullptr, bytes, static_cast<int>(text.size()), 1, 1,
                                      style)) {
      throw std::bad_alloc();
    }
    emit(event);
  }

  void emit(yaml_event_t& event) {
    // The emitter takes the event over, also when it fails.
    if (!yaml_emitter_emit(&emitter_, &event)) {
      fatal(std::string("YAML emitter: ") + (emitter_.problem != nullptr ? emitter_.problem : "failed"));
    }
  }

  yaml_emitter_t emitter_;
  std::string text_;
};

// ---------------------------------------------------------------------------
// Reading

std::string markText(const yaml_mark_t& mark) {
  // libyaml counts lines and columns from 0, the message from 1.
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

// Keeps one current event, which next() replaces. libyaml reads the input in place, so the text
// must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) {
    if (!yaml_parser_initialize(&parser_)) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Parser() {
    dropEvent();
    yaml_parser_delete(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  JsonValue stream() {
    expect(YAML_STREAM_START_EVENT);
    // An empty text, or one of comments alone, ends the stream without starting a document.
    if (next() == YAML_STREAM_END_EVENT) return JsonValue{JsonNull{}};
    // The check above has already fetched this event, so it is tested without advancing.
    expect(YAML_DOCUMENT_START_EVENT, false);
    next();
    JsonValue value = node(0);
    expect(YAML_DOCUMENT_END_EVENT);
    if (next() != YAML_STREAM_END_EVENT) {
      throw YamlError(markText(event_.start_mark) + ": more than one YAML document");
    }
    return value;
  }

 private:
  // The node that starts with the current event; leaves its last event current.
  JsonValue node(int depth) {
    // Bounds the recursion, so deeply nested input gives an error instead of exhausting the stack.
    // The root has depth 0.
    if (depth > kMaxJsonDepth) throw YamlError(markText(event_.start_mark) + ": nesting too deep");
    switch (event_.type) {
      case YAML_SCALAR_EVENT:
        return scalar();
      case YAML_SEQUENCE_START_EVENT: {
        // Each child leaves its own last event current, so the next call to next() yields either
        // another child's start or this sequence's end.
        JsonArray array;
        while (next() != YAML_SEQUENCE_END_EVENT) array.push_back(node(depth + 1));
        return JsonValue{std::move(array)};
      }
      case YAML_MAPPING_START_EVENT: {
        JsonObject object;
        while (next() != YAML_MAPPING_END_EVENT) {
          if (event_.type != YAML_SCALAR_EVENT) {
            throw YamlError(markText(event_.start_mark) + ": a mapping key must be a scalar");
          }
          // A key is its text, whatever its style: a plain yes or 12 becomes the key "yes" or
          // "12". It is copied before next() frees the event.
          std::string key = scalarText();
          next();
          // Read even when the key is a repeat, as the value's events must be consumed to reach
          // the next key.
          JsonValue value = node(depth + 1);
          // The first of several equal keys wins: "a: 1" followed by "a: 2" leaves a at 1.
          if (findMember(object, key) == nullptr) object.push_back(JsonMember{std::move(key), std::move(value)});
        }
        return JsonValue{std::move(object)};
      }
      case YAML_ALIAS_EVENT:
        throw YamlError(markText(event_.start_mark) + ": aliases are not supported");
      default:
        fatal("YAML parser: an event that starts no node");
    }
  }

  std::string scalarText() const {
    return std::string(reinterpret_cast<const char*>(event_.data.scalar.value), event_.data.scalar.length);
  }

  JsonValue scalar() const {
    std::string text = scalarText();
    if (event_.data.scalar.style != YAML_PLAIN_SCALAR_STYLE) return JsonValue{std::move(text)};
    // A plain scalar is empty where a value is left out, as after "key:".
    if (text.empty() || text == "~" || isOneOf(kNullWords, text)) return JsonValue{JsonNull{}};
    if (isOneOf(kTrueWords, text)) return JsonValue{true};
    if (isOneOf(kFalseWords, text)) return JsonValue{false};
    // The test must come first, since numberOfText treats any other text as a fatal error.
    if (isYamlNumberText(text)) return JsonValue{numberOfText(text)};
    return JsonValue{std::move(text)};
  }

  yaml_event_type_t next() {
    dropEvent();
    // On failure hasEvent_ is still false from dropEvent, so the destructor won't free an event
    // that was never filled.
    if (!yaml_parser_parse(&parser_, &event_)) throw YamlError(parserProblem());
    hasEvent_ = true;
    return event_.type;
  }

  void expect(yaml_event_type_t type, bool advance = true) {
    if (advance) next();
    // libyaml itself guarantees this order, so a mismatch is an internal error and not a YamlError
    // about the text.
    if (event_.type != type) fatal("YAML parser: events out of order");
  }

  std::string parserProblem() const {
    std::string text = markText(parser_.problem_mark) + ": " +
                       (parser_.problem != nullptr ? parser_.problem : "not a YAML text");
    if (parser_.context != nullptr) {
      text += std::string(" (") + parser_.context + " at " + markText(parser_.context_mark) + ")";
    }
    return text;
  }

  // The flag lets this run before the first event and again in the destructor without freeing
  // anything twice.
  void dropEvent() {
    if (hasEvent_) yaml_event_delete(&event_);
    hasEvent_ = false;
  }

  yaml_parser_t parser_;
  yaml_event_t event_{};
  bool hasEvent_ = false;
};

}  // namespace

bool isYamlNumberText(std::string_view text) {
  // A sign goes only with the decimal form, so "-0x1F" is a string.
  return prefixedIntegerBase(text) != 0 || decimalParts(text).has_value();
}

bool isYamlReservedWord(std::string_view text) {
  return text == "~" || text == "*" || isOneOf(kNullWords, text) || isOneOf(kTrueWords, text) ||
         isOneOf(kFalseWords, text);
}

std::string renderYaml(const JsonValue& value) { return Emitter().document(value); }

JsonValue parseYaml(std::string_view text) { return Parser(text).stream(); }

}  // namespace vantu::support
