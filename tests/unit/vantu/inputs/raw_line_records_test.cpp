/*
 * Checks how itemsFromLineSource walks the input, expected and output sources in step and joins
 * their lines into records. The sources live in memory and log their opening, and each record is
 * shown as three comma-separated texts. The stream closes with a record in which at least one item
 * is Done, and the filter has no say over that record.
 */
#include "vantu/inputs/raw_line_records.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/line_streams.hpp"

namespace vantu {
namespace {

// A line source over fixed lines whose opening is logged.
LineSource memorySource(std::string name, std::vector<std::string> lines, std::vector<std::string>* opened) {
  LineSource source;
  // Name and lines are captured by value, so the stream can be opened after the arguments are
  // gone. The log is held by pointer and must outlive the source; null turns logging off.
  source.lineStream = [name, lines, opened] {
    if (opened) opened->push_back(name);
    return testing::linesOf(lines);
  };
  return source;
}

// A Wrong item is shown without its message, so comparisons tell only that one occurred.
std::string show(const SourceItem<std::string>& item) {
  if (const auto* got = std::get_if<Got<std::string>>(&item)) return got->item;
  return std::holds_alternative<Done>(item) ? "Done" : "Wrong";
}

std::vector<std::string> records(const Filter& filter, std::vector<std::string> input,
                                 std::vector<std::string> expected, std::vector<std::string> output,
                                 std::vector<std::string>* opened = nullptr) {
  std::unique_ptr<RawLineRecordStream> stream =
      itemsFromLineSource(filter, memorySource("in", std::move(input), opened),
                          memorySource("exp", std::move(expected), opened),
                          memorySource("out", std::move(output), opened));
  std::vector<std::string> shown;
  while (std::optional<RawLineRecord> record = stream->next()) {
    shown.push_back(show(record->input) + "," + show(record->expected) + "," + show(record->output));
  }
  // Once the stream has ended, a further pull must still yield nothing.
  EXPECT_FALSE(stream->next().has_value());
  return shown;
}

TEST(ItemsFromLineSource, EndsWithOneRecordMarkingTheSourcesThatRanOut) {
  using Lines = std::vector<std::string>;
  struct Case {
    Lines input, expected, output;
    Lines records;
  } cases[] = {
      {{}, {}, {}, {"Done,Done,Done"}},
      {{"i1", "i2", "i3"}, {"e1", "e2", "e3"}, {"o1", "o2", "o3"},
       {"i1,e1,o1", "i2,e2,o2", "i3,e3,o3", "Done,Done,Done"}},
      {{"i1", "i2"}, {"e1", "e2", "e3"}, {"o1", "o2", "o3"}, {"i1,e1,o1", "i2,e2,o2", "Done,e3,o3"}},
      {{"i1", "i2", "i3"}, {"e1", "e2", "e3"}, {"o1", "o2"}, {"i1,e1,o1", "i2,e2,o2", "i3,e3,Done"}},
      {{"i1", "i2", "i3", "i4"}, {"e1"}, {"o1", "o2", "o3", "o4"}, {"i1,e1,o1", "i2,Done,o2"}},
      {{"a\r", ""}, {"b", ""}, {"c", ""}, {"a\r,b,c", ",,", "Done,Done,Done"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(records(NoFilter{}, c.input, c.expected, c.output), c.records);
  }
}

TEST(ItemsFromLineSource, OpensTheSourcesAtTheFirstPullInOrder) {
  std::vector<std::string> opened;
  std::unique_ptr<RawLineRecordStream> stream = itemsFromLineSource(
      NoFilter{}, memorySource("in", {"i"}, &opened), memorySource("exp", {"e"}, &opened),
      memorySource("out", {"o"}, &opened));
  // Making the stream must not touch the sources; the log fills only at the pull below.
  EXPECT_TRUE(opened.empty());
  stream->next();
  EXPECT_EQ(opened, (std::vector<std::string>{"in", "exp", "out"}));
}

TEST(ItemsFromLineSource, DropsFilteredLinesButNeverTheLastRecord) {
  const Filter keep = FilterByFeatures{std::nullopt, {"exp:keep"}};
  EXPECT_EQ(records(keep, {"1", "2", "3"}, {"keep a", "drop", "keep"}, {"x", "y", "z"}),
            (std::vector<std::string>{"1,keep a,x", "3,keep,z", "Done,Done,Done"}));
  EXPECT_EQ(records(keep, {"1", "2"}, {"no", "no"}, {"x", "y"}), (std::vector<std::string>{"Done,Done,Done"}));
  // The closing record survives although its expected text, no, lacks the word keep; dropping it
  // would hide that the input ran out first.
  EXPECT_EQ(records(keep, {"1"}, {"no", "no"}, {"x", "y"}), (std::vector<std::string>{"Done,no,y"}));
  // The features are those of the whole raw line, not of a selected part.
  const Filter json = FilterByFeatures{std::nullopt, {"exp:{\"text\""}};
  EXPECT_EQ(records(json, {"i"}, {"{\"text\": \"a\"}"}, {"o"}),
            (std::vector<std::string>{"i,{\"text\": \"a\"},o", "Done,Done,Done"}));
}

}  // namespace
}  // namespace vantu
