/*
 * Checks YAML writing and reading over the JSON value types. Writing is compared with exact text
 * and then read back, so quoting must both look as expected and keep a string a string. Reading is
 * checked for how plain words resolve to booleans, nulls and numbers, and for the exact message
 * and position of each refusal.
 */
#include "support/yaml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantu::support {
namespace {

JsonValue text(std::string s) { return JsonValue{std::move(s)}; }

// The value is the coefficient times ten to the exponent, with the sign apart: -3.50 is true,
// "350", -2.
JsonNumber number(bool negative, std::string coefficient, std::int64_t exponent) {
  return JsonNumber{negative, std::move(coefficient), exponent};
}

// Quotes are needed for complete matches only: 0x1F and 1e5 would read as numbers, while 0x, 1e
// and 1.2.3 would not and stay plain. "*" and "[0-9]+" are quoted because their first character
// has a meaning in YAML.
TEST(YamlWriting, QuotesEveryStringThatWouldReadAsAnotherKind) {
  struct Case {
    std::string text, written;
  } cases[] = {
      {"", "''"},           {"yes", "'yes'"},   {"Off", "'Off'"},   {"~", "'~'"},
      {"null", "'null'"},   {"*", "'*'"},       {"Y", "'Y'"},       {"FALSE", "'FALSE'"},
      {"12", "'12'"},       {"-3.5", "'-3.5'"}, {"1e5", "'1e5'"},   {"0x1F", "'0x1F'"},
      {"0o17", "'0o17'"},   {".5", "'.5'"},     {"a+", "a+"},       {"yess", "yess"},
      {"0x", "0x"},         {"1e", "1e"},       {"1.2.3", "1.2.3"}, {"out-a.tsv", "out-a.tsv"},
      {"zażółć", "zażółć"}, {"[0-9]+", "'[0-9]+'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Inside a sequence the written form has a known frame, the dash before it and the line feed
    // after it.
    EXPECT_EQ(renderYaml(JsonValue{JsonArray{text(c.text)}}), "- " + c.written + "\n");
    // Whatever the style, it reads back as the same string.
    EXPECT_EQ(parseYaml(renderYaml(text(c.text))), text(c.text));
  }
}

// The leading space and the colon followed by a space force quotes on " x: y". The tab takes
// double quotes, the only YAML style with escapes.
TEST(YamlWriting, BlockStyleWithMembersInOrder) {
  const JsonValue rules{JsonArray{
      JsonValue{JsonObject{{"regex", text("a+")}, {"out", text("out-a.tsv")}}},
      JsonValue{JsonObject{{"regex", text(" x: y")}, {"out", text("tab\there")}}},
  }};
  const std::string written = renderYaml(rules);
  EXPECT_EQ(written,
            "- regex: a+\n"
            "  out: out-a.tsv\n"
            "- regex: ' x: y'\n"
            "  out: \"tab\\there\"\n");
  EXPECT_EQ(parseYaml(written), rules);
  // An empty sequence has no items to put on block lines, so it takes the flow form.
  EXPECT_EQ(renderYaml(JsonValue{JsonArray{}}), "[]\n");
}

// Hexadecimal and octal numbers arrive as decimal digits: 0x1F as 31, 0o17 as 15. A boolean word
// counts in lower case, capitalized or all capitals, so yES stays text. An empty document is null,
// and of two equal keys the first one's value is kept.
TEST(YamlReading, ResolvesPlainScalarsAndKeepsQuotedOnesText) {
  struct Case {
    std::string yaml;
    JsonValue value;
  } cases[] = {
      {"a", text("a")},
      {"'yes'", text("yes")},
      {"\"12\"", text("12")},
      {"yes", JsonValue{true}},
      {"On", JsonValue{true}},
      {"n", JsonValue{false}},
      {"FALSE", JsonValue{false}},
      {"~", JsonValue{JsonNull{}}},
      {"Null", JsonValue{JsonNull{}}},
      {"", JsonValue{JsonNull{}}},
      {"[a, ]", JsonValue{JsonArray{text("a")}}},
      {"{k: }", JsonValue{JsonObject{{"k", JsonValue{JsonNull{}}}}}},
      {"12", JsonValue{number(false, "12", 0)}},
      {"-3.50", JsonValue{number(true, "350", -2)}},
      {"+1e5", JsonValue{number(false, "1", 5)}},
      {"0x1F", JsonValue{number(false, "31", 0)}},
      {"0o17", JsonValue{number(false, "15", 0)}},
      {"yES", text("yES")},
      {"[{\"regex\": \"a\", \"out\": \"b\"}]",
       JsonValue{JsonArray{JsonValue{JsonObject{{"regex", text("a")}, {"out", text("b")}}}}}},
      {"{a: 1, a: 2}", JsonValue{JsonObject{{"a", JsonValue{number(false, "1", 0)}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    EXPECT_EQ(parseYaml(c.yaml), c.value);
  }
}

TEST(YamlReading, RefusesWhatIsNoSingleDocument) {
  struct Case {
    std::string yaml, message;
  } cases[] = {
      {"[a", "line 2, column 1: did not find expected ',' or ']' (while parsing a flow sequence at line 1, column 1)"},
      {"a\n---\nb\n", "line 2, column 1: more than one YAML document"},
      {"- &x a\n- *x\n", "line 2, column 3: aliases are not supported"},
      {"? [a]\n: b\n", "line 1, column 3: a mapping key must be a scalar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    try {
      parseYaml(c.yaml);
      // Reached only when parsing succeeds; it records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const YamlError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vantu::support
