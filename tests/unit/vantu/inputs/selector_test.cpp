/*
 * Checks how a selector text is cut into a path and how applySelector follows that path through a
 * JSON line. An array found at the end becomes a partially parsed target with one rendered text
 * per element; another value becomes a raw target. Without a selector the line passes through
 * untouched, and itemTargetText joins a target back into one string.
 */
#include "vantu/inputs/selector.hpp"

#include <gtest/gtest.h>

namespace vantu {
namespace {

TEST(ParseSelector, CutsAtEverySlashKeepingEmptyParts) {
  // An empty text gives one empty part and not an empty path, so it selects the value under the
  // empty key.
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  } cases[] = {
      {"a/b/c", {"a", "b", "c"}}, {"a", {"a"}},          {"", {""}},
      {"/a", {"", "a"}},          {"a/", {"a", ""}},     {"a//b", {"a", "", "b"}},
      {"items/0", {"items", "0"}}, {"a/b/", {"a", "b", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSelector(c.text).path, c.parts) << c.text;
}

std::string describe(const ItemTarget& target) {
  if (const auto* raw = std::get_if<RawItemTarget>(&target)) return "raw " + raw->text;
  std::string text = "partial";
  // Every element adds its own bar, so the bare word partial stands for an empty array.
  for (const std::string& element : std::get<PartiallyParsedItemTarget>(target).texts) text += " |" + element;
  return text;
}

TEST(ApplySelector, SelectsAndRendersPartsOfJsonLines) {
  // Rendering is normalised, not copied: object keys are sorted by byte, so Z precedes ab, and
  // 2.50 becomes 2.5 while 1.0 keeps its fraction. Of duplicate keys the first wins. Strings keep
  // their quotes, and a raw tab inside one is accepted and written as an escape.
  struct Case {
    std::string line, selector, target;
  } cases[] = {
      {R"({"a": {"b": "x y"}})", "a/b", R"(raw "x y")"},
      {R"({"a": {"b": [1, "x", null]}})", "a/b", R"(partial |1 |"x" |null)"},
      {R"({"a": {"z": 1, "b": [true, {}]}})", "a", R"(raw {"b":[true,{}],"z":1})"},
      {R"({"a": []})", "a", "partial"},
      {R"({"a": [[1, 2], {"k": false}]})", "a", R"(partial |[1,2] |{"k":false})"},
      {R"({"a": 2.50})", "a", "raw 2.5"},
      {R"({"a": 1.0, "b": 1})", "a", "raw 1.0"},
      {R"({"": 5})", "", "raw 5"},
      {R"({"a": {"": 5}})", "a/", "raw 5"},
      {R"({"a": 1, "a": 2})", "a", "raw 1"},
      {R"({"k": {"b": 1, "c": 0, "b": 2}})", "k", R"(raw {"b":1,"c":0})"},
      {R"(   {"a": 1}   )", "a", "raw 1"},
      {"{\"a\": 1}\r", "a", "raw 1"},
      {R"({"a": "t\tn\nc\u0001"})", "a", R"(raw "t\tn\nc\u0001")"},
      {"{\"a\": \"raw\ttab\"}", "a", R"(raw "raw\ttab")"},
      {R"({"a": "x\/y \u00e9"})", "a", "raw \"x/y \xC3\xA9\""},
      {R"({"a": {"b": 1, "Z": 2, "ab": 3, "z": 4}})", "a", R"(raw {"Z":2,"ab":3,"b":1,"z":4})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(applySelector(DataFormat::Jsonl, parseSelector(c.selector), c.line)), c.target)
        << c.line << " with " << c.selector;
}

TEST(ApplySelector, FailsWithPlainMessages) {
  // A path part names only object keys, so items/0 does not index into an array. The trailing
  // slash in a/b/ asks for an empty key inside the number 1. Blank lines, text after the value and
  // a leading byte order mark all fail as well.
  struct Case {
    DataFormat format;
    std::string line, selector, message;
  } cases[] = {
      {DataFormat::Jsonl, R"({"items": [{"x": 1}]})", "items/0", "selector failed"},
      {DataFormat::Jsonl, R"({"a": 1})", "a/b", "selector failed"},
      {DataFormat::Jsonl, R"({"a": 1})", "b", "selector failed"},
      {DataFormat::Jsonl, R"([{"a": 1}])", "a", "selector failed"},
      {DataFormat::Jsonl, R"({"a": 1} x)", "a", "selector failed"},
      {DataFormat::Jsonl, "", "a", "selector failed"},
      {DataFormat::Jsonl, "   ", "a", "selector failed"},
      {DataFormat::Jsonl, R"({"A": 1})", "a", "selector failed"},
      {DataFormat::Jsonl, "\xEF\xBB\xBF{\"a\": 1}", "a", "selector failed"},
      {DataFormat::Jsonl, R"({"a": {"b": 1}})", "a/b/", "selector failed"},
      {DataFormat::Tsv, R"({"a": 1})", "a", "selectors not handled for TSVs"},
  };
  for (const Case& c : cases) {
    try {
      applySelector(c.format, parseSelector(c.selector), c.line);
      // Records the failure without leaving the function, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.line;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.line;
    }
  }
}

TEST(ApplySelector, WithoutASelectorTheLineIsTheRawTarget) {
  for (DataFormat format : {DataFormat::Tsv, DataFormat::Jsonl})
    for (std::string line : {"a\tb", R"({"a": 1})", "not json {"})
      EXPECT_EQ(applySelector(format, std::nullopt, line), ItemTarget(RawItemTarget{line}));
}

TEST(ItemTargetText, JoinsSelectedTextsWithSingleSpaces) {
  // An empty last element still brings its separator, hence the blank after x.
  struct Case {
    ItemTarget target;
    std::string text;
  } cases[] = {
      {RawItemTarget{"a b"}, "a b"},
      {PartiallyParsedItemTarget{{}}, ""},
      {PartiallyParsedItemTarget{{"1"}}, "1"},
      {PartiallyParsedItemTarget{{"1", "\"x\"", "null"}}, "1 \"x\" null"},
      {PartiallyParsedItemTarget{{"x", ""}}, "x "},
  };
  for (const Case& c : cases) EXPECT_EQ(itemTargetText(c.target), c.text);
}

}  // namespace
}  // namespace vantu
