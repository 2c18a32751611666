/*
 * Feeds JSON text to parseJson and compares what renderJsonCompact makes of the result with an
 * expected string, so the tables check reader and writer together. They cover numbers, accepted
 * and rejected syntax, string escapes, member order and repeated keys. One number test looks at
 * the parsed value directly, because rendering hides a trailing zero, and the last test checks the
 * nesting limit.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>

namespace vantu::support {
namespace {

std::string roundTrip(const std::string& text) {
  std::optional<JsonValue> value = parseJson(text);
  // No JSON text starts with a less-than sign, so this marker cannot be mistaken for a rendered
  // value.
  if (!value) return "<unreadable>";
  return renderJsonCompact(*value);
}

TEST(JsonNumbers, AreReadExactlyAndRenderedByTheirWrittenExponent) {
  struct Case {
    const char* text;
    const char* rendered;
  } cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"-0.0", "0.0"},
      {"-7", "-7"},
      {"1e3", "1000"},
      {"1.5e3", "1500"},
      {"1E+2", "100"},
      {"0e5", "0"},
      {"0.0", "0.0"},
      {"1.0", "1.0"},
      {"2.50", "2.5"},
      {"25e-1", "2.5"},
      {"100e-1", "10.0"},
      {"0.5", "0.5"},
      {"-0.5", "-0.5"},
      {"120.0", "120.0"},
      {"1e-1", "0.1"},
      {"0.05", "5.0e-2"},
      {"1e-5", "1.0e-5"},
      {"-1.25e-10", "-1.25e-10"},
      {"1234567.5", "1234567.5"},
      {"12345678.5", "1.23456785e7"},
      {"12345678", "12345678"},
      {"10000000000000000000", "10000000000000000000"},
      {"10000000000000000001", "1.0000000000000000001e19"},
      {"1e19", "10000000000000000000"},
      {"1e20", "1.0e20"},
      {"-2e25", "-2.0e25"},
      {"123456789012345678901234567890", "1.2345678901234567890123456789e29"},
      {"1e-999999999", "1.0e-999999999"},
      // Numbers beyond 10^(±2^60) are kept at that bound, which reads back as itself:
      // they lie as far beyond the doubles as 1e999 does.
      {"1e99999999999999999999", "1.0e1152921504606846976"},
      {"-2.5E+99999999999999999999999999", "-2.5e1152921504606846976"},
      {"91e1152921504606846976", "9.1e1152921504606846976"},
      {"9.1e1152921504606846976", "9.1e1152921504606846976"},
      {"1e-99999999999999999999", "1.0e-1152921504606846976"},
      {"0.0012e-1152921504606846976", "1.2e-1152921504606846976"},
  };
  // A negative written exponent keeps a fraction: 100e-1 gives 10.0, while 1e3 gives 1000.
  // Fractions stay plain up to 1234567.5 but turn scientific at 12345678.5, and at the small end
  // 0.1 stays plain while 0.05 becomes 5.0e-2.
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.text), c.rendered) << c.text;
}

TEST(JsonNumbers, KeepTheCoefficientAndExponentAsWritten) {
  std::optional<JsonValue> value = parseJson("-2.50");
  ASSERT_TRUE(value);
  // The digits hold no point and the exponent scales them: 250 times 10^-2 is 2.50. The trailing
  // zero survives reading and goes only in rendering.
  EXPECT_EQ(std::get<JsonNumber>(value->value), (JsonNumber{true, "250", -2}));
}

TEST(JsonReader, AcceptsStandardJsonOnly) {
  struct Case {
    const char* text;
    const char* rendered;  // "<unreadable>" when the text is rejected
  } cases[] = {
      {" \t\r\n{\"a\" : [ 1 , true , null ] }\r\n", "{\"a\":[1,true,null]}"},
      {"\"x\"", "\"x\""},
      {"[]", "[]"},
      {"{}", "{}"},
      {"", "<unreadable>"},
      {"   ", "<unreadable>"},
      {"{\"a\": 1} x", "<unreadable>"},
      {"{\"a\": 1,}", "<unreadable>"},
      {"[1,]", "<unreadable>"},
      {"{'a': 1}", "<unreadable>"},
      {"// c\n1", "<unreadable>"},
      {"+1", "<unreadable>"},
      {"01", "<unreadable>"},
      {"1.", "<unreadable>"},
      {".5", "<unreadable>"},
      {"1e", "<unreadable>"},
      {"-", "<unreadable>"},
      {"tru", "<unreadable>"},
      {"True", "<unreadable>"},
      {"nan", "<unreadable>"},
      {"\xEF\xBB\xBF{}", "<unreadable>"},
      {"\f1", "<unreadable>"},
      {"\"abc", "<unreadable>"},
      {"\"\\x\"", "<unreadable>"},
      {"\"\\ud800\"", "<unreadable>"},
      {"\"\\udc00\"", "<unreadable>"},
      {"[[1]", "<unreadable>"},
  };
  // A form feed does not count as whitespace and a leading byte order mark is not skipped. Half a
  // surrogate pair is refused, whether high or low.
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.text), c.rendered) << c.text;
}

TEST(JsonStrings, AreDecodedAndEscapedAgainCompactly) {
  struct Case {
    std::string text;
    std::string rendered;
  } cases[] = {
      {R"("a\"b\\c\/d")", R"("a\"b\\c/d")"},
      {R"("\t\n\r\b\f\u0001\u001B")", R"("\t\n\r\u0008\u000c\u0001\u001b")"},
      {"\"raw\ttab\x01\"", R"("raw\ttab\u0001")"},
      {R"("\u00e9\u0142")", "\"\xC3\xA9\xC5\x82\""},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {"\"\x7F \xC5\x82 /\"", "\"\x7F \xC5\x82 /\""},
  };
  // The surrogates d83d and de00 join to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes in
  // UTF-8. Tab, LF and CR keep their short escapes, but backspace and form feed come back in the
  // four-digit form.
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.text), c.rendered) << c.text;
}

TEST(JsonObjects, SortMembersByCodePointAndKeepTheFirstOfRepeatedKeys) {
  struct Case {
    std::string text;
    std::string rendered;
  } cases[] = {
      {R"({"z": 1, "b": 2})", R"({"b":2,"z":1})"},
      {R"({"a": 1, "Z": 2, "ab": 3, "": 4})", R"({"":4,"Z":2,"a":1,"ab":3})"},
      {"{\"\xC5\x82\": 1, \"z\": 2, \"\xC3\xA9\": 3}", "{\"z\":2,\"\xC3\xA9\":3,\"\xC5\x82\":1}"},
      {R"({"a": 1, "a": 2})", R"({"a":1})"},
      {R"({"b": 1, "c": 0, "b": 2, "b": {"x": 1}})", R"({"b":1,"c":0})"},
      {R"({"k": {"y": [{"b": 1, "a": 2}], "x": null}})", R"({"k":{"x":null,"y":[{"a":2,"b":1}]}})"},
  };
  // Z (0x5A) sorts before a (0x61), and the two-byte letters come after z. Of the three values
  // given for b the first, 1, is kept, and objects nested in arrays are sorted too.
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.text), c.rendered) << c.text;
}

TEST(JsonReader, RejectsNestingBeyondTheLimitWithoutCrashing) {
  std::string deep = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_EQ(roundTrip(deep), deep);
  // This depth must stay above kMaxJsonDepth; the reader has to return no value instead of
  // exhausting the stack.
  std::string tooDeep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(parseJson(tooDeep).has_value());
}

}  // namespace
}  // namespace vantu::support
