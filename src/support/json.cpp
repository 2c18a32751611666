#include "support/json.hpp"

#include <algorithm>
#include <numeric>

#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace vantu::support {

namespace {

// Exponents are kept far from the int64 limits so that adding digit counts cannot overflow;
// a written exponent beyond them is saturated.
constexpr std::int64_t kMaxExponentMagnitude = std::int64_t{1} << 60;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> readDocument() {
    skipWhiteSpace();
    std::optional<JsonValue> value = readValue(0);
    if (!value) return std::nullopt;
    skipWhiteSpace();
    if (position_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool atEnd() const { return position_ >= text_.size(); }
  char peek() const { return text_[position_]; }

  void skipWhiteSpace() {
    while (!atEnd()) {
      char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++position_;
    }
  }

  bool consumeWord(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }

  std::optional<JsonValue> readValue(int depth) {
    if (atEnd()) return std::nullopt;
    switch (peek()) {
      case '{':
        return readObject(depth + 1);
      case '[':
        return readArray(depth + 1);
      case '"': {
        std::optional<std::string> text = readString();
        if (!text) return std::nullopt;
        return JsonValue{std::move(*text)};
      }
      case 't':
        if (consumeWord("true")) return JsonValue{true};
        return std::nullopt;
      case 'f':
        if (consumeWord("false")) return JsonValue{false};
        return std::nullopt;
      case 'n':
        if (consumeWord("null")) return JsonValue{JsonNull{}};
        return std::nullopt;
      default: {
        std::optional<JsonNumber> number = readNumber();
        if (!number) return std::nullopt;
        return JsonValue{std::move(*number)};
      }
    }
  }

  std::optional<JsonValue> readArray(int depth) {
    if (depth > kMaxJsonDepth) return std::nullopt;
    ++position_;  // '['
    JsonArray elements;
    skipWhiteSpace();
    if (!atEnd() && peek() == ']') {
      ++position_;
      return JsonValue{std::move(elements)};
    }
    for (;;) {
      skipWhiteSpace();
      std::optional<JsonValue> element = readValue(depth);
      if (!element) return std::nullopt;
      elements.push_back(std::move(*element));
      skipWhiteSpace();
      if (atEnd()) return std::nullopt;
      char c = text_[position_++];
      if (c == ']') return JsonValue{std::move(elements)};
      if (c != ',') return std::nullopt;
    }
  }

  std::optional<JsonValue> readObject(int depth) {
    if (depth > kMaxJsonDepth) return std::nullopt;
    ++position_;  // '{'
    JsonObject members;
    skipWhiteSpace();
    if (!atEnd() && peek() == '}') {
      ++position_;
      return JsonValue{std::move(members)};
    }
    for (;;) {
      skipWhiteSpace();
      if (atEnd() || peek() != '"') return std::nullopt;
      std::optional<std::string> key = readString();
      if (!key) return std::nullopt;
      skipWhiteSpace();
      if (atEnd() || text_[position_++] != ':') return std::nullopt;
      skipWhiteSpace();
      std::optional<JsonValue> value = readValue(depth);
      if (!value) return std::nullopt;
      members.push_back(JsonMember{std::move(*key), std::move(*value)});
      skipWhiteSpace();
      if (atEnd()) return std::nullopt;
      char c = text_[position_++];
      if (c == '}') {
        dropRepeatedKeys(members);
        return JsonValue{std::move(members)};
      }
      if (c != ',') return std::nullopt;
    }
  }

  // Keeps the first member of every key, in the order of the text.
  static void dropRepeatedKeys(JsonObject& members) {
    if (members.size() < 2) return;
    std::vector<std::size_t> order(members.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return members[a].key < members[b].key;
    });
    std::vector<bool> keep(members.size(), true);
    bool anyDropped = false;
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (members[order[i]].key == members[order[i - 1]].key) {
        keep[order[i]] = false;
        anyDropped = true;
      }
    }
    if (!anyDropped) return;
    JsonObject kept;
    for (std::size_t i = 0; i < members.size(); ++i)
      if (keep[i]) kept.push_back(std::move(members[i]));
    members = std::move(kept);
  }

  std::optional<unsigned> readHex4() {
    if (text_.size() - position_ < 4) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[position_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= unsigned(c - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }

  // A \u escape, with a following \u escape for a surrogate pair. A lone surrogate makes
  // the text unreadable.
  std::optional<char32_t> readUnicodeEscape() {
    std::optional<unsigned> first = readHex4();
    if (!first) return std::nullopt;
    if (*first >= 0xDC00 && *first <= 0xDFFF) return std::nullopt;
    if (*first < 0xD800 || *first > 0xDBFF) return static_cast<char32_t>(*first);
    if (!consumeWord("\\u")) return std::nullopt;
    std::optional<unsigned> second = readHex4();
    if (!second || *second < 0xDC00 || *second > 0xDFFF) return std::nullopt;
    return static_cast<char32_t>(0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00));
  }

  std::optional<std::string> readString() {
    ++position_;  // opening quote
    std::string result;
    for (;;) {
      std::size_t runStart = position_;
      while (!atEnd() && peek() != '"' && peek() != '\\') ++position_;
      result.append(text_, runStart, position_ - runStart);
      if (atEnd()) return std::nullopt;
      if (text_[position_++] == '"') return result;
      if (atEnd()) return std::nullopt;
      char escape = text_[position_++];
      switch (escape) {
        case '"': result += '"'; break;
        case '\\': result += '\\'; break;
        case '/': result += '/'; break;
        case 'b': result += '\b'; break;
        case 'f': result += '\f'; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        case 't': result += '\t'; break;
        case 'u': {
          std::optional<char32_t> codePoint = readUnicodeEscape();
          if (!codePoint) return std::nullopt;
          appendUtf8(result, *codePoint);
          break;
        }
        default:
          return std::nullopt;
      }
    }
  }

  std::size_t readDigits() {
    std::size_t start = position_;
    while (!atEnd() && isAsciiDigit(peek())) ++position_;
    return position_ - start;
  }

  std::optional<JsonNumber> readNumber() {
    JsonNumber number;
    bool negative = consumeWord("-");
    std::size_t integerStart = position_;
    std::size_t integerDigits = readDigits();
    if (integerDigits == 0) return std::nullopt;
    if (integerDigits > 1 && text_[integerStart] == '0') return std::nullopt;
    std::string digits(text_.substr(integerStart, integerDigits));
    std::int64_t fractionDigits = 0;
    if (consumeWord(".")) {
      std::size_t fractionStart = position_;
      std::size_t count = readDigits();
      if (count == 0) return std::nullopt;
      digits.append(text_, fractionStart, count);
      fractionDigits = static_cast<std::int64_t>(count);
    }
    std::int64_t explicitExponent = 0;
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++position_;
      bool negativeExponent = false;
      if (!atEnd() && (peek() == '+' || peek() == '-')) negativeExponent = text_[position_++] == '-';
      std::size_t exponentStart = position_;
      std::size_t count = readDigits();
      if (count == 0) return std::nullopt;
      const std::optional<std::uint64_t> written =
          digitsValue(text_.substr(exponentStart, count), static_cast<std::uint64_t>(kMaxExponentMagnitude));
      explicitExponent = written ? static_cast<std::int64_t>(*written) : kMaxExponentMagnitude;
      if (negativeExponent) explicitExponent = -explicitExponent;
    }
    if (fractionDigits > kMaxExponentMagnitude) return std::nullopt;
    std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero != std::string::npos) {  // else zero: the coefficient stays "0"
      number.coefficient = digits.substr(firstNonZero);
      number.negative = negative;
    }
    // A number beyond 10^(±2^60) is kept at that bound (its text, d.ddd e±2^60, reads back
    // as itself): it lies as far beyond the doubles as 1e999 or 1e-999 does, and reads as
    // infinity or zero as they do.
    const auto leadingDigits = static_cast<std::int64_t>(number.coefficient.size()) - 1;
    number.exponent = std::clamp(explicitExponent - fractionDigits, -kMaxExponentMagnitude - leadingDigits,
                                 kMaxExponentMagnitude - leadingDigits);
    return number;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

void appendEscapedString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendValue(std::string& out, const JsonValue& value);

struct ValueWriter {
  std::string& out;
  void operator()(JsonNull) const { out += "null"; }
  void operator()(bool b) const { out += b ? "true" : "false"; }
  void operator()(const JsonNumber& number) const { out += renderJsonNumber(number); }
  void operator()(const std::string& text) const { appendEscapedString(out, text); }
  void operator()(const JsonArray& elements) const {
    out += '[';
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out += ',';
      appendValue(out, elements[i]);
    }
    out += ']';
  }
  void operator()(const JsonObject& members) const {
    // Byte order of UTF-8 keys is their code point order.
    std::vector<const JsonMember*> sorted;
    sorted.reserve(members.size());
    for (const JsonMember& member : members) sorted.push_back(&member);
    std::sort(sorted.begin(), sorted.end(),
              [](const JsonMember* a, const JsonMember* b) { return a->key < b->key; });
    out += '{';
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (i > 0) out += ',';
      appendEscapedString(out, sorted[i]->key);
      out += ':';
      appendValue(out, sorted[i]->value);
    }
    out += '}';
  }
};

void appendValue(std::string& out, const JsonValue& value) { std::visit(ValueWriter{out}, value.value); }

}  // namespace

std::optional<JsonValue> parseJson(std::string_view text) { return Reader(text).readDocument(); }

const JsonValue* findMember(const JsonObject& object, std::string_view key) {
  for (const JsonMember& member : object)
    if (member.key == key) return &member.value;
  return nullptr;
}

std::string renderJsonCompact(const JsonValue& value) {
  std::string out;
  appendValue(out, value);
  return out;
}

std::string renderJsonNumber(const JsonNumber& number) {
  const std::string& coefficient = number.coefficient;
  bool isZero = coefficient == "0";
  const bool negative = number.negative && !isZero;

  // Significant digits without trailing zeros and the exponent E with |x| = 0.d1...dn × 10^E.
  std::string digits = coefficient;
  std::int64_t exponent = number.exponent;
  if (!isZero) {
    std::size_t lastNonZero = digits.find_last_not_of('0');
    exponent += static_cast<std::int64_t>(digits.size() - 1 - lastNonZero);
    digits.resize(lastNonZero + 1);
  }
  std::int64_t pointPosition = isZero ? 0 : static_cast<std::int64_t>(digits.size()) + exponent;

  // Beyond 10^19 the point stands far past the seventh digit: scientific form.
  bool aboveTenToNineteen = !isZero && (pointPosition > 20 || (pointPosition == 20 && digits != "1"));
  if (number.exponent >= 0 && !aboveTenToNineteen) {
    if (isZero) return "0";
    std::string text = negative ? "-" : "";
    text += coefficient;
    text.append(static_cast<std::size_t>(number.exponent), '0');
    return text;
  }
  return decimalText(negative, digits, pointPosition);
}

}  // namespace vantu::support
