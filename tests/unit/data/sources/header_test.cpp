/*
 * Checks how a header file becomes column names and how processHeader uses the first name to drop
 * a header line from a stream. The fixture writes small files into a directory of its own, while
 * the stream tests build the header from names and need no file. A missing file is an absent
 * header; an unusable one is a header that fails when its names are needed.
 */
#include "data/sources/header.hpp"

#include <gtest/gtest.h>

#include "fixtures/line_streams.hpp"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vantu {
namespace {

namespace fs = std::filesystem;

class HeaderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    directory_ = fs::temp_directory_path() / ("vantu_header_" + std::to_string(::getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }
  std::string write(const std::string& name, const std::string& contents) {
    std::string path = (directory_ / name).string();
    // The temporary stream is closed at the end of this statement, so the contents are on file
    // before the path is returned. Binary mode keeps "\r\n" and other bytes as given.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  fs::path directory_;
};

TEST_F(HeaderFileTest, TheFirstLineSplitAtTabsGivesTheNames) {
  // Only "\n" ends the line: a "\r" before it stays in the last name, blanks are kept, and
  // neighbouring tabs give empty names.
  struct Case {
    std::string contents;
    std::vector<std::string> names;
  } cases[] = {
      {"a\tb\tc\n", {"a", "b", "c"}},
      {"a\tb\tc", {"a", "b", "c"}},
      {"a\tb\nsecond\tline\n", {"a", "b"}},
      {"a\t\tb", {"a", "", "b"}},
      {"\ta\t", {"", "a", ""}},
      {"\n", {""}},
      {"id\ttext\r\n", {"id", "text\r"}},
      {" x y \n", {" x y "}},
  };
  for (const Case& c : cases) {
    std::optional<TabularHeader> header = readHeaderFile(write("header.tsv", c.contents));
    // Stops the test before an absent header is dereferenced.
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->columnNames(), c.names) << c.contents;
  }
}

TEST_F(HeaderFileTest, MissingPathOrDirectoryIsAbsent) {
  // The three cases are a missing file, a path that is a directory, and a file under a missing
  // directory.
  EXPECT_FALSE(readHeaderFile((directory_ / "none.tsv").string()).has_value());
  EXPECT_FALSE(readHeaderFile(directory_.string()).has_value());
  EXPECT_FALSE(readHeaderFile((directory_ / "none" / "x.tsv").string()).has_value());
}

TEST_F(HeaderFileTest, EmptyOrInvalidFileFailsAtTheFirstUseOnly) {
  // The empty file has no first line, and the byte 0xFF cannot occur in UTF-8.
  for (const std::string& contents : {std::string(), std::string("a\xFF\tb\n")}) {
    std::string path = write("bad.tsv", contents);
    std::optional<TabularHeader> header = readHeaderFile(path);  // no error yet
    ASSERT_TRUE(header.has_value());
    // The second use must fail like the first, so a failed read may not leave an empty header
    // behind.
    for (int use = 0; use < 2; ++use) {
      try {
        header->columnNames();
        // Reached only when nothing was thrown; it records the failure and lets the loop go on.
        ADD_FAILURE() << "no error for " << contents;
      } catch (const support::InputError& error) {
        EXPECT_NE(std::string(error.what()).find("`" + path + "`"), std::string::npos) << error.what();
      }
    }
  }
}

TEST_F(HeaderFileTest, EmptyHeaderFailsWhenTheStepStartsEvenOnAnEmptyStream) {
  std::optional<TabularHeader> header = readHeaderFile(write("empty.tsv", ""));
  // Building the step must not throw even with a bad header; an error here would fail the test, as
  // it lies outside EXPECT_THROW.
  support::LineStreamPtr neverPulled = processHeader(header, testing::linesOf({"a"}));
  support::LineStreamPtr empty = processHeader(header, testing::linesOf({}));
  // There is no line to compare with the header, yet the first pull must still report it.
  EXPECT_THROW(empty->next(), support::InputError);
}

std::vector<std::string> run(const std::optional<TabularHeader>& header, std::vector<std::string> input) {
  support::LineStreamPtr lines = processHeader(header, testing::linesOf(std::move(input)));
  return testing::drainLines(*lines);
}

TEST(ProcessHeader, DropsOnlyAFirstLineWhoseFirstFieldIsTheFirstName) {
  TabularHeader idText = TabularHeader::fromNames({"id", "text"});
  TabularHeader emptyFirst = TabularHeader::fromNames({"", "x"});
  struct Case {
    // Without a header every line passes. With one, only the text before the first tab of the
    // first line is compared, exactly: "id\tanything\tmore" is dropped, "ID", "id " and "id\r"
    // stay, and a second "id" line is data. An empty first name matches an empty line.
    std::optional<TabularHeader> header;
    std::vector<std::string> input, output;
  } cases[] = {
      {std::nullopt, {"id\ttext", "1\ta"}, {"id\ttext", "1\ta"}},
      {idText, {"id\ttext", "1\ta"}, {"1\ta"}},
      {idText, {"id\tanything\tmore", "1"}, {"1"}},
      {idText, {"id"}, {}},
      {idText, {"ID\ttext", "1"}, {"ID\ttext", "1"}},
      {idText, {"id \ttext"}, {"id \ttext"}},
      {idText, {"id\r"}, {"id\r"}},
      {idText, {"1\ta", "id\ttext"}, {"1\ta", "id\ttext"}},
      {idText, {"id", "id", "x"}, {"id", "x"}},
      {idText, {}, {}},
      {emptyFirst, {"", "a"}, {"a"}},
      {emptyFirst, {"\tx", "a"}, {"a"}},
      {emptyFirst, {"a", ""}, {"a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.header, c.input), c.output);
}

}  // namespace
}  // namespace vantu
