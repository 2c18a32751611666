/*
 * Covers how two or three line streams are joined position by position, filtered, parsed and
 * checked, and how a sink collects items. The step tests pass ready-made items straight to the
 * checks, while the zip tests build records from memory sources and drive them through the same
 * checks. Zipping yields records whose items are still unparsed; checking a record parses them and
 * throws on a bad item or on streams of unequal length. Shared counters record lines read, parser
 * calls and sources opened and closed, which shows both the laziness and the cleanup.
 */
#include "vantu/evaluation/evaluation_context.hpp"

#include "fixtures/exception_messages.hpp"
#include "fixtures/memory_line_sources.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vantu/metrics/per_item_steps.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::memorySource;
using testing::messageOf;
using testing::Usage;
const auto numbered = testing::numberedLines;

// A parser of texts that counts its calls and rejects the text "bad".
struct CountingParser {
  // Shared, so that every copy of the parser adds to one count that the test can still read.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  ItemParser<std::string> parser() const {
    // Captures the pointer by value, not `this`, so the parser may outlive the struct that made
    // it.
    return [calls = calls](const ItemTarget& target) -> ReadResult<std::string> {
      ++*calls;
      const std::string text = itemTargetText(target);
      // The failure is returned, not thrown; it surfaces as an exception when a check examines the
      // item.
      if (text == "bad") return ReadFailure{"bad item"};
      return text;
    };
  }
};

// ---- step checks ----

enum class Kind { G, W, D };

// Builds the item for one table cell; `value` matters for G alone and `message` for W alone.
template <typename T>
SourceItem<T> item(Kind kind, T value, const std::string& message) {
  switch (kind) {
    case Kind::G:
      return Got<T>{value};
    case Kind::W:
      return Wrong{message};
    case Kind::D:
      return Done{};
  }
  // Reached if `kind` holds a value outside the enumerators; without it the function would run off
  // its end with no result.
  throw std::logic_error("unknown kind");
}

// Stands for an empty optional, so that a table can list it beside the messages.
constexpr const char* kAbsent = "absent";

TEST(CheckStepWithoutInput, EveryCombination) {
  using enum Kind;
  struct Case {
    Kind expected;
    Kind output;
    const char* outcome;
  };
  // A wrong output is reported before a wrong expected item, and either one before a difference in
  // length. So W with D reports the bad item, not the missing line, and two ended streams give no
  // result at all.
  const Case cases[] = {
      {G, G, "e+o"},
      {G, W, "Line 7: Unexpected data [mo]"},
      {G, D, "Too few lines in the output file"},
      {W, G, "Line 7: Unexpected data [me]"},
      {W, W, "Line 7: Unexpected data [mo]"},
      {W, D, "Line 7: Unexpected data [me]"},
      {D, G, "Too many lines in the output file"},
      {D, W, "Line 7: Unexpected data [mo]"},
      {D, D, kAbsent},
  };
  const auto step = [](RecordNumber n, const ParsedRecordWithoutInput<std::string, std::string>& r) {
    EXPECT_EQ(n, 7u);
    return r.expected + "+" + r.output;
  };
  for (const Case& c : cases) {
    const auto e = item<std::string>(c.expected, "e", "me");
    const auto o = item<std::string>(c.output, "o", "mo");
    std::string outcome = messageOf([&] {
      const auto result = checkStepWithoutInput(step, 7, e, o);
      // The result is thrown as a message too, so values, absence and failures can all be compared
      // as one string.
      throw VantuException(failure::OtherException{result ? *result : kAbsent});
    });
    EXPECT_EQ(outcome, c.outcome) << static_cast<int>(c.expected) << static_cast<int>(c.output);
  }
}

TEST(CheckStepWithInput, EveryCombination) {
  using enum Kind;
  struct Case {
    Kind input;
    Kind expected;
    Kind output;
    const char* outcome;
  };
  const char* few = "Too few lines in the output file";
  const char* many = "Too many lines in the output file";
  const char* fewIn = "Too few lines in the input file";
  const char* manyIn = "Too many lines in the input file";
  const char* mo = "Line 3: Unexpected data [mo]";
  const char* me = "Line 3: Unexpected data [me]";
  const char* mi = "Line 3: Unexpected data [mi]";
  // Wrong items come first, in the order output, expected, input. Among the remaining cases,
  // output is compared with expected before input is looked at: D, G, D reports too few output
  // lines, though the input ended as well. The input is blamed for its length when the other two
  // agree, as in G, D, D and D, G, G.
  const Case cases[] = {
      {G, G, G, "i+e+o"}, {G, G, W, mo}, {G, G, D, few},
      {G, W, G, me},      {G, W, W, mo}, {G, W, D, me},
      {G, D, G, many},    {G, D, W, mo}, {G, D, D, manyIn},
      {W, G, G, mi},      {W, G, W, mo}, {W, G, D, mi},
      {W, W, G, me},      {W, W, W, mo}, {W, W, D, me},
      {W, D, G, mi},      {W, D, W, mo}, {W, D, D, mi},
      {D, G, G, fewIn},   {D, G, W, mo}, {D, G, D, few},
      {D, W, G, me},      {D, W, W, mo}, {D, W, D, me},
      {D, D, G, many},    {D, D, W, mo}, {D, D, D, kAbsent},
  };
  const auto step = [](RecordNumber, const ParsedRecordWithInput<std::string, std::string, std::string>& r) {
    return r.input + "+" + r.expected + "+" + r.output;
  };
  for (const Case& c : cases) {
    const auto i = item<std::string>(c.input, "i", "mi");
    const auto e = item<std::string>(c.expected, "e", "me");
    const auto o = item<std::string>(c.output, "o", "mo");
    const std::string outcome = messageOf([&] {
      // The two numbers are the record number and the line in the files; they can differ once a
      // filter drops lines.
      const auto result = checkStepWithInput(step, 3, 3, i, e, o);
      throw VantuException(failure::OtherException{result ? *result : kAbsent});
    });
    EXPECT_EQ(outcome, c.outcome) << static_cast<int>(c.input) << static_cast<int>(c.expected)
                                  << static_cast<int>(c.output);
  }
}

TEST(CheckStep, ErrorCasesAndLineNumbers) {
  try {
    throwUnexpectedData(1, "number expected");
  } catch (const VantuException& e) {
    EXPECT_EQ(e.exceptionCase(), VantuExceptionCase(failure::UnexpectedData{1, "number expected"}));
  }
  // A record number past 32 bits keeps its value in the message.
  EXPECT_EQ(messageOf([] { throwUnexpectedData(4294967296ull + 5, "m"); }),
            "Line 4294967301: Unexpected data [m]");
}

TEST(CheckStep, AStepFailureIsNotACheckFailure) {
  // The check of a complete record succeeds; the TokenAccuracy mismatch waits in its value.
  const auto step = [](RecordNumber, const ParsedRecordWithoutInput<int, int>&) {
    return TokenAccuracyCounts::mismatch();
  };
  const auto result = checkStepWithoutInput(step, 1, SourceItem<int>(Got<int>{1}), SourceItem<int>(Got<int>{2}));
  ASSERT_TRUE(result.has_value());
  // The mismatch is thrown here, when the counts are asked for, and not by the check above.
  EXPECT_THROW(result->counts(), VantuException);
}

// ---- zipping ----

// Drains a record stream through the checks of the context, numbering from `first`, and
// returns "n:expected/output" for every record.
std::vector<std::string> checkedRecords(support::StreamPtr<WrappedParsedRecordWithoutInput<std::string, std::string>> records,
                                        RecordNumber first = 1) {
  std::vector<std::string> seen;
  RecordNumber number = first;
  // The stream belongs to this function, so it is destroyed on return and also when a check
  // throws; callers can compare opened and closed sources right afterwards.
  while (auto record = records->next()) {
    const auto result = withoutInputContextOps.checkStep(
        [](RecordNumber n, const ParsedRecordWithoutInput<std::string, std::string>& r) {
          return std::to_string(n) + ":" + r.expected + "/" + r.output;
        },
        std::make_pair(number++, *record));
    if (result) seen.push_back(*result);
  }
  return seen;
}

TEST(ZipRecordsWithoutInput, LengthsDecideTheLastRecord) {
  struct Case {
    int expectedLines;
    int outputLines;
    const char* error;
    // With 3 expected and 5 output lines, reading stops at the fourth output line, which already
    // proves the surplus.
    int outputLinesRead;
  };
  const Case cases[] = {
      {3, 3, nullptr, 3},
      {0, 0, nullptr, 0},
      {5, 3, "Too few lines in the output file", 3},
      {3, 5, "Too many lines in the output file", 4},
  };
  for (const Case& c : cases) {
    auto expectedUsage = std::make_shared<Usage>();
    auto outputUsage = std::make_shared<Usage>();
    const WithoutInputContext context = WithoutInput{memorySource(numbered("e", c.expectedLines), expectedUsage),
                                                     memorySource(numbered("o", c.outputLines), outputUsage)};
    CountingParser parser;
    std::vector<std::string> seen;
    const std::string outcome = messageOf([&] {
      seen = checkedRecords(zipRecordsWithoutInput(context, parser.parser(), parser.parser()));
    });
    EXPECT_EQ(outcome, c.error ? c.error : "(no error)") << c.expectedLines << "/" << c.outputLines;
    // When a check throws, the assignment to `seen` never happens, so its size means something
    // just for the cases without an error.
    if (!c.error) {
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.expectedLines));
    }
    EXPECT_EQ(outputUsage->linesRead, c.outputLinesRead);
    EXPECT_EQ(expectedUsage->opened, expectedUsage->closed);
    EXPECT_EQ(outputUsage->opened, outputUsage->closed);
  }
}

TEST(ZipRecordsWithoutInput, ParsesOnlyWhatIsExamined) {
  auto usage = std::make_shared<Usage>();
  const WithoutInputContext context =
      WithoutInput{memorySource({"a", "b", "c"}, usage), memorySource({"a", "bad", "c"}, usage)};
  CountingParser parser;
  auto records = zipRecordsWithoutInput(context, parser.parser(), parser.parser());
  auto first = records->next();
  auto second = records->next();
  // Two records have been handed out, yet nothing is parsed until a check looks at the items.
  EXPECT_EQ(*parser.calls, 0);
  EXPECT_EQ(messageOf([&] {
              checkStepWithoutInput([](RecordNumber, const auto&) { return 0; }, 2, second->expectedItem,
                                    second->outItem);
            }),
            "Line 2: Unexpected data [bad item]");
  // Both items of the second record were parsed, "b" and "bad"; the first record was never checked
  // and so never parsed.
  EXPECT_EQ(*parser.calls, 2);
  // Two positions from each of two sources, which share one usage counter.
  EXPECT_EQ(usage->linesRead, 4);  // the third position was never read
  // Destroying a half-read stream must close its sources too.
  records.reset();
  EXPECT_EQ(usage->opened, 2);
  EXPECT_EQ(usage->closed, 2);
}

// Keeps the records whose expected line contains the word "keep"; the input and output lines play
// no part.
Filter keepFilter() { return FilterByFeatures{std::nullopt, {"exp:keep"}}; }

TEST(ZipRecordsWithoutInput, FilterPassesRecordsWithoutParsingTheOthers) {
  std::vector<std::string> expected = numbered("e", 10);
  std::vector<std::string> output = numbered("o", 10);
  expected[3] = "keep 4";
  expected[8] = "keep 9";
  output[8] = "bad";
  output[5] = "bad";  // dropped by the filter: never parsed, never reported
  auto usage = std::make_shared<Usage>();
  const WithoutInputContext context = WithoutInputButFiltered{
      keepFilter(), memorySource(numbered("i", 10), usage), memorySource(expected, usage),
      memorySource(output, usage)};
  CountingParser parser;
  // The message names the line of the files; the step's numbers count the passing records.
  EXPECT_EQ(messageOf([&] { checkedRecords(zipRecordsWithoutInput(context, parser.parser(), parser.parser())); }),
            "Line 9: Unexpected data [bad item]");
  EXPECT_EQ(*parser.calls, 4);

  output[8] = "o9";
  const WithoutInputContext clean = WithoutInputButFiltered{
      keepFilter(), memorySource(numbered("i", 10), usage), memorySource(expected, usage),
      memorySource(output, usage)};
  EXPECT_EQ(checkedRecords(zipRecordsWithoutInput(clean, parser.parser(), parser.parser())),
            (std::vector<std::string>{"1:keep 4/o4", "2:keep 9/o9"}));
  EXPECT_EQ(usage->opened, usage->closed);
}

// A position where one file has ended is an error even if the filter would drop it; otherwise a
// short file could go unnoticed behind filtered lines.
TEST(ZipRecordsWithoutInput, FilteredPositionsStillCheckLineCounts) {
  struct Case {
    int inputLines;
    int expectedLines;
    int outputLines;
    bool lastPositionPasses;
    const char* outcome;
  };
  const Case cases[] = {
      {5, 5, 3, false, "Too few lines in the output file"},
      {5, 5, 3, true, "Too few lines in the output file"},
      {5, 3, 5, false, "Too many lines in the output file"},
      {3, 5, 5, false, "Too few lines in the input file"},
      {3, 5, 5, true, "Too few lines in the input file"},
      {6, 4, 4, false, "Too many lines in the input file"},
      {4, 4, 4, false, "(no error)"},
  };
  for (const Case& c : cases) {
    // Every expected line passes the filter unless it is the last one of the shortest file.
    const int shortest = std::min({c.inputLines, c.expectedLines, c.outputLines});
    std::vector<std::string> expected;
    for (int i = 1; i <= c.expectedLines; ++i) {
      // `shortest + 1` is the first position that the shortest file lacks. For 5/5/3 without
      // passing, the expected lines are keep, keep, keep, drop, keep, and the fourth must still
      // report the short output.
      expected.push_back(i == shortest + 1 && !c.lastPositionPasses ? "drop" : "keep");
    }
    auto usage = std::make_shared<Usage>();
    const WithoutInputContext context = WithoutInputButFiltered{
        keepFilter(), memorySource(numbered("i", c.inputLines), usage), memorySource(expected, usage),
        memorySource(numbered("o", c.outputLines), usage)};
    CountingParser parser;
    EXPECT_EQ(messageOf([&] { checkedRecords(zipRecordsWithoutInput(context, parser.parser(), parser.parser())); }),
              c.outcome)
        << c.inputLines << "/" << c.expectedLines << "/" << c.outputLines << " " << c.lastPositionPasses;
    EXPECT_EQ(usage->opened, usage->closed);
  }
}

TEST(ZipRecordsWithInput, ChecksAllThreeStreams) {
  auto usage = std::make_shared<Usage>();
  CountingParser parser;
  auto records = zipRecordsWithInput(NoFilter{}, memorySource(numbered("i", 2), usage),
                                     memorySource(numbered("e", 3), usage), memorySource(numbered("o", 3), usage),
                                     parser.parser(), parser.parser(), parser.parser());
  std::vector<std::string> seen;
  const std::string outcome = messageOf([&] {
    RecordNumber n = 1;
    while (auto record = records->next()) {
      const auto result = checkStepWithInput(
          [](RecordNumber number, const auto& r) {
            return std::to_string(number) + ":" + r.input + r.expected + r.output;
          },
          n, record->line, record->inputItem, record->expectedItem, record->outItem);
      // Counts records for the step, whereas `record->line` carries the position used in messages.
      ++n;
      if (result) seen.push_back(*result);
    }
  });
  EXPECT_EQ(outcome, "Too few lines in the input file");
  // Records are appended one at a time inside the lambda, so the two complete ones survive the
  // exception at the third position.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:i1e1o1", "2:i2e2o2"}));
  // The stream lives outside the lambda, so it must be released before the closed sources are
  // counted.
  records.reset();
  EXPECT_EQ(usage->opened, usage->closed);
}

// With nothing to parse, the item keeps its kind and message, and forcing it with `get()` leaves
// the parser uncalled.
TEST(ParseSourceItem, WrongAndDonePassUnchanged) {
  CountingParser counting;
  const auto parser = std::make_shared<const ItemParser<std::string>>(counting.parser());
  EXPECT_TRUE(std::holds_alternative<Done>(parseSourceItem(parser, LazySourceItem<ItemTarget>::ready(Done{})).get()));
  EXPECT_EQ(std::get<Wrong>(parseSourceItem(parser, LazySourceItem<ItemTarget>::ready(Wrong{"m"})).get()).message,
            "m");
  EXPECT_EQ(*counting.calls, 0);
}

// ---- the collecting sink ----

template <typename Sink, typename T>
auto drain(Sink sink, const std::vector<T>& items) {
  // Feeds the items in order and finishes once; the sink is taken by value, so each call starts
  // from the state it was given.
  for (const T& item : items) sink.consume(item);
  return sink.finish();
}

TEST(CollectItemsSink, GivesTheMostRecentFirst) {
  EXPECT_EQ(drain(collectItemsSink<int>(), std::vector<int>{1, 2, 3}), (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(drain(collectItemsSink<int>(), std::vector<int>{}).empty());
}

}  // namespace
}  // namespace vantu
