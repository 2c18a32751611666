/*
 * Checks what is found out about the files of a challenge before it is accepted.
 * surveyChallengeFile reads a file, compressed or not, and returns line count and flags for uneven
 * columns, carriage returns and trailing spaces. checkFileText and checkColumnCount turn such
 * findings into a ValidationException that names the path. The tests write files into a temporary
 * directory and compare either the survey or the raised failure, including which failure wins when
 * several apply.
 */
#include "vantu/challenge/validation_file_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "fixtures/compression_fixtures.hpp"
#include "fixtures/evaluation_fixtures.hpp"
#include "support/strict_utf8.hpp"
#include "vantu/challenge/validation_exception.hpp"

namespace vantu {
namespace {

// The failure that checkFileText raises for the file, or none.
std::optional<ValidationExceptionCase> textFailure(const std::string& path) {
  // Only a ValidationException becomes a value. Reading errors of other types pass through to the
  // calling test.
  try {
    checkFileText(path);
    return std::nullopt;
  } catch (const ValidationException& e) {
    return e.exceptionCase();
  }
}

// A last line counts with or without its line end, so "a\nb" and "a\nb\n" both have two lines.
// Columns are tabs plus one, which makes "a\tb\n\na\tb\n" uneven: two, one and two columns.
TEST(FileSurvey, CountsLinesAndColumnsAndFindsCarriageReturnsAndTrailingSpaces) {
  struct Case {
    std::string text;
    std::uint64_t lines;
    bool varyingColumns;
    bool carriageReturn;
    bool spaceSuffix;
  } cases[] = {
      {"", 0, false, false, false},
      {"\n", 1, false, false, false},
      {"a\nb", 2, false, false, false},
      {"a\nb\n", 2, false, false, false},
      {"a\n\n", 2, false, false, false},
      {"a\tb\n\na\tb\n", 3, true, false, false},   // an empty line has one column
      {"a\tb\na\tb\n\n", 3, true, false, false},   // so has a last empty line
      {"a\t\n\tb\n", 2, false, false, false},      // empty columns count
      {"a\t\tb\nx\ty\tz\n", 2, false, false, false},
      {"a\tb\r\nc\td\r\n", 2, false, true, false},  // the CR stays in the last column
      {"\r", 1, false, true, false},
      {"a\rb", 1, false, true, false},
      {" ", 1, false, false, true},
      {"a \nb", 2, false, false, true},
      {"a\t\nb\xC2\xA0\n c\n", 3, true, false, false},  // a tab or no-break space is no space
      {"\xEF\xBB\xBF" "a", 1, false, false, false},
      // Lines longer than a machine word, tabs and CRs at every offset of a word.
      {"0123456\t89abcdef\tg\na\tbcdefghijklmnopqrstuv\tw\n", 2, false, false, false},
      {"abcdefghij\tklmnopqrstuvwxyz\nabcdefghijklmnop\tq\tr\n", 2, true, false, false},
      {"abc\rdefghijklmnopqrstuvwxyz\n", 1, false, true, false},
      {"abcdefghijklmno\rpqrstuvwxyz\n", 1, false, true, false},
      // bytes that are a TAB or a CR with the high bit set: no TAB, no CR
      {"\xC3\x89\xC3\x89\xC3\x8D\xC3\x8D\xC3\x89\tx\n\xC3\x89\xC3\x89\xC3\x8D\xC3\x8D\xC3\x89\ty\n", 2, false, false, false},
  };
  const testing::TempDirectory dir;
  for (const Case& c : cases) {
    // The stored format and the file name disagree on purpose: gzip data sits in expected.tsv and
    // xz data in in.tsv.gz. The right counts come out only if the format is told from the content.
    for (const auto& [name, data] : {std::pair{"plain.tsv", c.text},
                                     std::pair{"expected.tsv", testing::gzipCompress(c.text)},
                                     std::pair{"in.tsv.gz", testing::xzCompress(c.text)}}) {
      const FileSurvey survey = surveyChallengeFile(dir.write(name, data));
      EXPECT_EQ(survey.lineCount, c.lines) << c.text << " as " << name;
      EXPECT_EQ(survey.varyingColumns, c.varyingColumns) << c.text << " as " << name;
      EXPECT_EQ(survey.carriageReturn, c.carriageReturn) << c.text << " as " << name;
      EXPECT_EQ(survey.spaceSuffix, c.spaceSuffix) << c.text << " as " << name;
    }
  }
}

TEST(FileSurvey, ReadsLongFilesAcrossChunks) {
  const testing::TempDirectory dir;
  std::string text = testing::manyLines(100000);  // "line N\tvalue\n"
  // The final line is longer than three chunks, yet it has two columns like the lines before it,
  // so its tab and its trailing space must be found after state has been carried over several
  // reads. It brings the count to 100001.
  text += std::string(3 * support::kChunkSize, 'x') + "\tlong \n";
  const FileSurvey survey = surveyChallengeFile(dir.write("big.tsv.bz2", testing::bzip2Compress(text)));
  EXPECT_EQ(survey.lineCount, 100001u);
  EXPECT_FALSE(survey.varyingColumns);
  EXPECT_TRUE(survey.spaceSuffix);
}

// When a file has both faults the carriage return is reported, even where the space comes first,
// as in "a \nb\r\n".
TEST(FileTextCheck, EmptyThenCarriageReturnThenTrailingSpace) {
  const testing::TempDirectory dir;
  using namespace validation;
  struct Case {
    const char* name;
    std::string data;
    std::optional<ValidationExceptionCase> failure;
  } cases[] = {
      {"ok.tsv", "a\n\nb\n", std::nullopt},
      {"empty.tsv", "", EmptyFile{}},
      {"empty.tsv.bz2", "", EmptyFile{}},
      // Only the stored size counts: compressed nothing is not empty.
      {"nothing.tsv.gz", testing::gzipCompress(""), std::nullopt},
      {"space-then-cr.tsv", "a \nb\r\n", CharacterCRDetected{}},
      {"both.tsv", "a\r \n", CharacterCRDetected{}},
      {"space.tsv", "a\nb \n", SpaceSuffixDetect{}},
  };
  for (Case& c : cases) {
    const std::string path = dir.write(c.name, c.data);
    if (c.failure) {
      // The table cannot know the temporary directory, so the path is filled in once the file
      // exists. The requires test lets the visitor compile for alternatives that have no path
      // member.
      std::visit([&](auto& f) { if constexpr (requires { f.path; }) f.path = path; }, *c.failure);
    }
    EXPECT_EQ(textFailure(path), c.failure) << c.name;
  }
}

TEST(FileTextCheck, ReadingErrorsComeBeforeAnyFinding) {
  const testing::TempDirectory dir;
  // A carriage return before the bad byte: the file is read whole before it is judged.
  const std::string path = dir.write("bad.tsv", "a\r\nb \n\xFF\n");
  EXPECT_THROW(checkFileText(path), support::InvalidUtf8);
  // The first two bytes are the gzip signature, so the file is taken for compressed data and then
  // fails to unpack.
  EXPECT_THROW(checkFileText(dir.write("corrupt.tsv", "\x1F\x8B garbage")), support::InputError);
}

TEST(FileTextCheck, APipeOrADirectoryInPlaceOfAFileIsRefusedWithoutReading) {
  const testing::TempDirectory dir;
  const std::string fifo = (dir.path() / "config.txt").string();
  // Nobody writes to this pipe. Opening it for reading in the usual way would block and hang the
  // test, so the kind of file has to be settled first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir.path() / "README.md").string();
  std::filesystem::create_symlink(fifo, link);
  EXPECT_EQ(textFailure(fifo), ValidationExceptionCase(validation::NotARegularFile{fifo}));
  // The link is followed to find out that it leads to a pipe, but the failure names the link.
  EXPECT_EQ(textFailure(link), ValidationExceptionCase(validation::NotARegularFile{link}));
  const std::string directory = (dir.path() / "sub").string();
  std::filesystem::create_directory(directory);
  EXPECT_EQ(textFailure(directory), ValidationExceptionCase(validation::NotARegularFile{directory}));
}

TEST(ColumnCountCheck, FailsOnlyForVaryingColumnsNamingThePathAsGiven) {
  const testing::TempDirectory dir;
  const std::string path = dir.write("in.tsv.gz", testing::gzipCompress("a\tb\nc\n"));
  // The file at this path does have uneven columns, and still a default survey passes: the verdict
  // rests on the survey handed in, and the file is not read again.
  EXPECT_NO_THROW(checkColumnCount(path, FileSurvey{}));
  try {
    checkColumnCount(path, surveyChallengeFile(path));
    ADD_FAILURE() << "columns vary";
  } catch (const ValidationException& e) {
    EXPECT_EQ(std::string(e.what()), "The file contains varying number of columns: `" + path + "`");
  }
}

}  // namespace
}  // namespace vantu
