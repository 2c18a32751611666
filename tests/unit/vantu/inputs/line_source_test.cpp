/*
 * Follows lines from a file on disk through makeLineSource to raw and parsed item streams. The
 * fixture writes the bytes, a LineSource describes how to read them, and a stream then yields lazy
 * items that end with Done. Checked on the way are line splitting, UTF-8 decoding, decompression,
 * header removal, selection and preprocessing. Much of it concerns timing: a file is opened at the
 * first pull, and an item is parsed only when its value is asked for.
 */
#include "vantu/inputs/line_source.hpp"

#include <gtest/gtest.h>

#include "fixtures/line_streams.hpp"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fixtures/compression_fixtures.hpp"

namespace vantu {
namespace {

namespace fs = std::filesystem;

class LineSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which TearDown deletes.
    directory_ = fs::temp_directory_path() / ("vantu_line_source_" + std::to_string(::getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = (directory_ / name).string();
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before a source reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  LineSource fileSource(const std::string& name, const std::string& bytes, FileProcessingOptions options = {}) {
    return makeLineSource(FilePathSpec{writeFile(name, bytes)}, options);
  }

  fs::path directory_;
};

// Asks the source for a new stream at every call, so two calls on one source read its content
// twice.
std::vector<std::string> allLines(const LineSource& source) {
  support::LineStreamPtr stream = source.lineStream();
  return testing::drainLines(*stream);
}

// The items of a stream up to and including Done, checking that nothing follows Done.
template <typename T>
std::vector<SourceItem<T>> drain(ItemStream<T>& stream) {
  std::vector<SourceItem<T>> items;
  // get() computes the item at once, so a drained stream has had all its items examined. The loop
  // stops at Done, and the two pulls after it must both come back empty.
  while (std::optional<LazySourceItem<T>> element = stream.next()) {
    items.push_back(element->get());
    if (std::holds_alternative<Done>(items.back())) break;
  }
  EXPECT_FALSE(stream.next().has_value()) << "an element after Done";
  EXPECT_FALSE(stream.next().has_value()) << "an element after Done";
  return items;
}

// Suits only a Got that holds a raw text; std::get throws for the other alternatives.
std::string gotText(const SourceItem<ItemTarget>& item) {
  return std::get<RawItemTarget>(std::get<Got<ItemTarget>>(item).item).text;
}

TEST_F(LineSourceTest, SplitsAtLineFeedsAndDecodesUtf8Leniently) {
  // This is U+FFFD in UTF-8. A cut-off sequence gives one for every byte: E2 82 before a line end
  // becomes two. In E2 28 A1 the middle byte is a valid parenthesis and survives between two
  // replacements.
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      {"x\xFFy", {"x" + replacement + "y"}},
      {"\xE2\x28\xA1", {replacement + "(" + replacement}},
      {"ok\nab\xE2\x82", {"ok", "ab" + replacement + replacement}},
      {"\xE2\x82\n\xC3\xA9", {replacement + replacement, "\xC3\xA9"}},
      {"\xEF\xBB\xBFid\n", {"\xEF\xBB\xBFid"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    // The running index gives each case a file of its own.
    LineSource source = fileSource("case" + std::to_string(index++), c.bytes);
    EXPECT_EQ(allLines(source), c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(LineSourceTest, DecodesASequenceSplitBetweenChunks) {
  // The two bytes of "é" straddle the boundary of the first chunk read from the file.
  const std::string head(support::kChunkSize - 1, 'a');
  LineSource source = fileSource("long", head + "\xC3\xA9" + "z\nnext");
  EXPECT_EQ(allLines(source), (std::vector<std::string>{head + "\xC3\xA9z", "next"}));
}

TEST_F(LineSourceTest, DecompressesByContentAndRereadsAtEveryStream) {
  // The name has no compression suffix, so only the gzip content can reveal that the bytes must be
  // unpacked.
  LineSource source = fileSource("plain-name.tsv", testing::gzipCompress("1\n2\n"));
  EXPECT_EQ(allLines(source), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(allLines(source), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(source.firstLineNo, 1u);
}

TEST_F(LineSourceTest, OpensNothingBeforeTheFirstPull) {
  const std::string missing = (directory_ / "missing.tsv").string();
  LineSource source = makeLineSource(FilePathSpec{missing}, {});
  ItemStreamPtr<ItemTarget> stream = rawItemStream(source);
  // The file appears only after the stream was made, so the successful pull below proves that the
  // path had not been tried earlier.
  writeFile("missing.tsv", "now here\n");
  EXPECT_EQ(gotText(stream->next()->get()), "now here");

  fs::remove(missing);
  // With the file gone, making the stream still succeeds; the InputError comes from the pull.
  ItemStreamPtr<ItemTarget> failing = rawItemStream(source);
  EXPECT_THROW(failing->next(), support::InputError);
}

TEST_F(LineSourceTest, DataSourceLineSourcesGiveEachSourceItsHeader) {
  DataSource dataSource;
  ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  challenge.challengeDataSourceInput = FilePathSpec{writeFile("in.tsv", "id\tsrc\nA\tx\n")};
  challenge.challengeDataSourceExpected = FilePathSpec{writeFile("expected.tsv", "score\nscore\t1\n2\n")};
  dataSource.dataSourceOut = FilePathSpec{writeFile("out.tsv", "id\t1\n3\n")};
  challenge.challengeDataSourceInHeader = TabularHeader::fromNames({"id", "src"});
  challenge.challengeDataSourceOutHeader = TabularHeader::fromNames({"score"});
  challenge.challengeDataSourcePreprocess = TextPreprocessing([](std::string_view text, std::string& out) {
    // Assigns before appending, so whatever the buffer held earlier cannot leak into the result.
    out = "<";
    out += text;
    out += ">";
  });
  challenge.challengeDataSourceFilter = FilterByFeatures{std::nullopt, {"exp:x"}};

  LineSourcesSpecification sources = dataSourceLineSources(dataSource);
  EXPECT_TRUE(std::holds_alternative<FilterByFeatures>(sources.filter));
  // The first field of id, src matches the header's first name, so that line is dropped and the
  // data line remains.
  EXPECT_EQ(allLines(sources.inputSource), (std::vector<std::string>{"A\tx"}));
  // Only the first line is tested against the header; its text up to the first TAB counts.
  EXPECT_EQ(allLines(sources.expectedSource), (std::vector<std::string>{"score\t1", "2"}));
  // The output is tested against the header score and not against the input's header, so a first
  // line starting with id is kept as data.
  EXPECT_EQ(allLines(sources.outSource), (std::vector<std::string>{"id\t1", "3"}));
  for (const LineSource* source : {&sources.inputSource, &sources.expectedSource, &sources.outSource}) {
    // Preprocessing belongs to making the item: the lines drained above came without angle
    // brackets, while lineItemTarget adds them for all three sources.
    EXPECT_EQ(std::get<RawItemTarget>(lineItemTarget(*source, "t")).text, "<t>");
  }
  EXPECT_EQ(sources.outSource.sourceSpec, dataSource.dataSourceOut);
}

ReadResult<int> parseNumber(const ItemTarget& target) {
  const std::string& text = std::get<RawItemTarget>(target).text;
  // Rules out the texts on which std::stoi would throw for lack of digits, and those like 4x that
  // it would accept in part.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return ReadFailure{"not a number: " + text};
  }
  return std::stoi(text);
}

TEST_F(LineSourceTest, ParsedStreamCarriesParserErrorsAsWrongAndEndsWithOneDone) {
  LineSource source = fileSource("numbers.tsv", "1\n2\nx\n4\n5\n");
  ItemStreamPtr<int> parsed = parsedItemStream<int>(source, parseNumber);
  std::vector<SourceItem<int>> items = drain(*parsed);
  // Five lines plus Done. The Wrong at index 2 does not end the stream, as 4 and 5 still follow.
  ASSERT_EQ(items.size(), 6u);
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_TRUE(std::holds_alternative<Got<int>>(items[i])) << i;
  EXPECT_EQ(std::get<Got<int>>(items[3]).item, 4);
  EXPECT_EQ(std::get<Wrong>(items[2]).message, "not a number: x");
  EXPECT_TRUE(std::holds_alternative<Done>(items[5]));

  // The raw stream of the same source gives Got for every line; parsing those targets
  // afterwards gives the parsed stream's items.
  ItemStreamPtr<ItemTarget> raw = rawItemStream(source);
  std::vector<SourceItem<ItemTarget>> targets = drain(*raw);
  ASSERT_EQ(targets.size(), items.size());
  // The bound leaves out the last element, which is Done and would make std::get throw.
  for (std::size_t i = 0; i + 1 < targets.size(); ++i) {
    SourceItem<int> reparsed =
        parsedSourceItem<int>(parseNumber, std::get<Got<ItemTarget>>(targets[i]).item);
    // Compares only which alternative is held, Got or Wrong, and not the number or message inside.
    EXPECT_EQ(reparsed.index(), items[i].index()) << i;
  }
  EXPECT_TRUE(std::holds_alternative<Done>(targets.back()));
}

TEST_F(LineSourceTest, EmptySourceGivesDoneAlone) {
  ItemStreamPtr<ItemTarget> raw = rawItemStream(fileSource("empty.tsv", ""));
  std::vector<SourceItem<ItemTarget>> items = drain(*raw);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Done>(items[0]));
}

TEST_F(LineSourceTest, ItemsAreComputedWhenExaminedAndAtMostOnce) {
  int parses = 0;
  int preprocessings = 0;
  FileProcessingOptions options;
  // Both counters are captured by reference and must outlive the source and the items, since the
  // callbacks run as late as get().
  options.preprocess = TextPreprocessing([&preprocessings](std::string_view text, std::string& out) {
    ++preprocessings;
    out.assign(text);
  });
  LineSource source = fileSource("lazy.tsv", "1\n2\n", options);
  ItemStreamPtr<int> stream = parsedItemStream<int>(source, [&parses](const ItemTarget& target) {
    ++parses;
    return parseNumber(target);
  });

  // Both items are pulled before either is examined, so the second must be computable without the
  // first.
  LazySourceItem<int> first = *stream->next();
  LazySourceItem<int> second = *stream->next();
  EXPECT_EQ(parses, 0);
  EXPECT_EQ(preprocessings, 0);
  EXPECT_FALSE(second.isComputed());

  // A copy shares its result with the item it came from: get() on the copy marks second as
  // computed, and the later get() on second leaves both counters at 1.
  LazySourceItem<int> copy = second;
  EXPECT_EQ(std::get<Got<int>>(copy.get()).item, 2);
  EXPECT_EQ(std::get<Got<int>>(second.get()).item, 2);
  EXPECT_TRUE(second.isComputed());
  EXPECT_EQ(parses, 1);
  EXPECT_EQ(preprocessings, 1);
  EXPECT_FALSE(first.isComputed());
  // The end of the stream is reached although first was never examined.
  EXPECT_TRUE(std::holds_alternative<Done>(stream->next()->get()));
}

TEST_F(LineSourceTest, SelectsJsonLinesAndPreprocessesEachSelectedText) {
  FileProcessingOptions options;
  options.selector = Selector{{"labels"}};
  std::vector<std::string> seen;
  // The callback sees one selected element at a time, rendered as JSON with its quotes. The empty
  // array gives it nothing to do, so seen has three entries for three lines.
  options.preprocess = TextPreprocessing([&seen](std::string_view text, std::string& out) {
    seen.emplace_back(text);
    out.assign(text);
    out += "!";
  });
  // The jsonl part of the name, before the compression suffix, is what lets the selector apply;
  // the same kind of line under a tsv name fails in the next test.
  LineSource source = fileSource("out.jsonl.gz",
                                 testing::gzipCompress("{\"labels\":[\"a b\",1]}\n"
                                                       "{\"labels\":[]}\n"
                                                       "{\"labels\":\"x\"}\n"),
                                 options);
  ItemStreamPtr<ItemTarget> stream = rawItemStream(source);
  std::vector<SourceItem<ItemTarget>> items = drain(*stream);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(std::get<Got<ItemTarget>>(items[0]).item,
            ItemTarget(PartiallyParsedItemTarget{{"\"a b\"!", "1!"}}));
  EXPECT_EQ(std::get<Got<ItemTarget>>(items[1]).item, ItemTarget(PartiallyParsedItemTarget{{}}));
  EXPECT_EQ(std::get<Got<ItemTarget>>(items[2]).item, ItemTarget(RawItemTarget{"\"x\"!"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"\"a b\"", "1", "\"x\""}));
}

TEST_F(LineSourceTest, SelectorOnTsvFailsWhenTheItemIsExamined) {
  FileProcessingOptions options;
  options.selector = Selector{{"text"}};
  LineSource source = fileSource("out.tsv", "{\"text\":\"a\"}\n", options);
  ItemStreamPtr<ItemTarget> stream = rawItemStream(source);
  // The pull itself succeeds because the line is not yet interpreted; the error is thrown by
  // get().
  std::optional<LazySourceItem<ItemTarget>> element = stream->next();
  ASSERT_TRUE(element.has_value());
  try {
    element->get();
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "selectors not handled for TSVs");
  }
}

}  // namespace
}  // namespace vantu
