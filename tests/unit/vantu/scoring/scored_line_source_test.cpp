/*
 * Input, expected and output files are read in step into scored records, and the same is done for
 * several outputs at once into lists of candidates. The tests fix what each record holds, which
 * failure is reported and how many records come before it. Results on one thread serve as the
 * reference for results on four, and the zipped streams of the single outputs as the reference for
 * the one-pass candidate source. Small cases state their expected values, while inputs of
 * thousands of lines put failures deep in the files.
 */
#include "vantu/scoring/scored_line_source.hpp"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scoring_fixtures.hpp"
#include "support/line_stream.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {
namespace {

using testing::LineFiles;
using testing::ReadOutcome;
using testing::scoreFiles;

std::vector<RecordNumber> numbersOf(const std::vector<LineRecord>& records) {
  std::vector<RecordNumber> numbers;
  for (const LineRecord& record : records) numbers.push_back(record.lineNumber);
  return numbers;
}

TEST(ScoredLineSource, ItemsInFileOrderNumberedFromOne) {
  const ReadOutcome outcome = scoreFiles({{"a", "b", "c"}, {"1", "2", "3"}, {"1", "4", "3.5"}}, "MSE");
  // The failure is asserted first, since the records below are indexed on the strength of a
  // complete reading.
  ASSERT_EQ(outcome.failure, "");
  ASSERT_EQ(outcome.records.size(), 3u);
  EXPECT_EQ(numbersOf(outcome.records), (std::vector<RecordNumber>{1, 2, 3}));
  EXPECT_EQ(outcome.records[1].input, "b");
  EXPECT_EQ(outcome.records[1].expected, "2");
  EXPECT_EQ(outcome.records[1].output, "4");
  // The squared errors are (2 - 4)^2 = 4 and, for the third item, (3 - 3.5)^2 = 0.25, both exact
  // in binary.
  EXPECT_EQ(outcome.records[1].score, 4.0);
  EXPECT_EQ(outcome.records[2].score, 0.25);

  // Three empty files agree in length, so this is an empty result and not a failure.
  const ReadOutcome empty = scoreFiles({{}, {}, {}}, "BLEU");
  EXPECT_EQ(empty.failure, "");
  EXPECT_TRUE(empty.records.empty());
}

TEST(ScoredLineSource, LineCountErrorsComeAfterTheCommonLines) {
  struct Case {
    LineFiles files;
    std::size_t records;
    std::string failure;
  };
  // The expected file sets the length the others are measured against: with 2 inputs and 3
  // expected lines it is the input that has too few. The common lines are delivered before the
  // failure. When input and output are both short, the output is named. In the last case the
  // counts agree and the fourth output cannot be parsed, so 3 records come first.
  const Case cases[] = {
      {{{"a", "b", "c"}, {"1", "2", "3"}, {"1", "2"}}, 2, "Too few lines in the output file"},
      {{{"a", "b"}, {"1", "2"}, {"1", "2", "3"}}, 2, "Too many lines in the output file"},
      {{{"a", "b"}, {"1", "2", "3"}, {"1", "2", "3"}}, 2, "Too few lines in the input file"},
      {{{"a", "b", "c", "d"}, {"1", "2", "3"}, {"1", "2", "3"}}, 3, "Too many lines in the input file"},
      // The output and the input both disagree with the expected data: the output's error.
      {{{"a", "b", "c"}, {"1", "2"}, {"1", "2", "3"}}, 2, "Too many lines in the output file"},
      {{{"a"}, {"1", "2"}, {"1"}}, 1, "Too few lines in the output file"},
      {{{"a", "b", "c", "d"}, {"1", "2", "3", "4"}, {"1", "2", "3", "x"}}, 3,
       "Line 4: Unexpected data [input does not start with a digit]"},
  };
  for (const Case& c : cases) {
    const ReadOutcome outcome = scoreFiles(c.files, "RMSE");
    EXPECT_EQ(outcome.records.size(), c.records) << c.failure;
    EXPECT_EQ(outcome.failure, c.failure);
  }
}

TEST(ScoredLineSource, TheSchemesFeatureFilterDropsItemsBeforeNumbering) {
  const LineFiles files{{"keep a", "drop", "drop", "keep b", "keep c"}, {"1", "2", "3", "4", "5"},
                        {"1", "2", "3", "4", "5"}};
  const ReadOutcome outcome = scoreFiles(files, "MAE:f<in[1]:keep>");
  ASSERT_EQ(outcome.failure, "");
  ASSERT_EQ(outcome.records.size(), 3u);
  EXPECT_EQ(numbersOf(outcome.records), (std::vector<RecordNumber>{1, 2, 3}));
  EXPECT_EQ(outcome.records[0].input, "keep a");
  EXPECT_EQ(outcome.records[1].input, "keep b");
  EXPECT_EQ(outcome.records[2].expected, "5");

  // A bad item names its line of the files, not its item number.
  LineFiles bad = files;
  bad.output[4] = "x";
  const ReadOutcome failed = scoreFiles(bad, "MAE:f<in[1]:keep>");
  EXPECT_EQ(numbersOf(failed.records), (std::vector<RecordNumber>{1, 2}));
  EXPECT_EQ(failed.failure, "Line 5: Unexpected data [input does not start with a digit]");
}

TEST(ScoredLineSource, ShownTextsAndTheTextsScored) {
  struct Case {
    const char* scheme;
    bool showPreprocessed;
    // The fields are what a reader of the records sees; the score can come from other forms of the
    // texts.
    LineRecord record;  // texts shown and score, for the input "In", expected "A B" and output "a b"
  };
  // "A B" and "a b" are equal once lower-cased, so Accuracy:l scores 1.0 even when the raw texts
  // are shown, while plain Accuracy scores 0.0.
  const Case cases[] = {
      // Accuracy preprocesses its items: scored lower-cased whatever is shown.
      {"Accuracy:l", false, {"In", "A B", "a b", 1, 1.0}},
      {"Accuracy:l", true, {"in", "a b", "a b", 1, 1.0}},
      {"Accuracy", true, {"In", "A B", "a b", 1, 0.0}},
      // MultiLabel-LogLoss does not: the raw items are scored, only the input is shown
      // preprocessed.
      {"MultiLabel-LogLoss:l", true, {"in", "A B", "a b", 1, std::numeric_limits<double>::infinity()}},
      {"MultiLabel-LogLoss:l", false, {"In", "A B", "a b", 1, std::numeric_limits<double>::infinity()}},
  };
  for (const Case& c : cases) {
    const ReadOutcome outcome = scoreFiles({{"In"}, {"A B"}, {"a b"}}, c.scheme, c.showPreprocessed);
    ASSERT_EQ(outcome.failure, "") << c.scheme;
    ASSERT_EQ(outcome.records.size(), 1u);
    const LineRecord& record = outcome.records[0];
    EXPECT_EQ(record.input, c.record.input) << c.scheme << " " << c.showPreprocessed;
    EXPECT_EQ(record.expected, c.record.expected) << c.scheme << " " << c.showPreprocessed;
    EXPECT_EQ(record.output, c.record.output) << c.scheme << " " << c.showPreprocessed;
    // Infinity equals itself, so the infinite scores can be compared directly.
    EXPECT_EQ(record.score, c.record.score) << c.scheme << " " << c.showPreprocessed;
  }
}

TEST(ScoredLineSource, TheSelectorReadsTheRawLinesWhateverIsShown) {
  // Upper-casing the lines would hide the selector's key from it: the flag only decides
  // whether what the selector picked is shown preprocessed.
  testing::TempDirectory dir;
  ChallengeDataSource challenge = testing::challengeOf(dir, testing::TestSet{"", "", "In\nin\n"});
  challenge.challengeDataSourceExpected =
      FilePathSpec{dir.write("expected.jsonl", "{\"text\": \"Yes\", \"n\": 1}\n{\"text\": [\"a\", \"B\"]}\n")};
  // The selector picks the value under "text" from each JSON line of the expected data and the
  // outputs; the input lines are plain text.
  challenge.challengeDataSourceSelector = parseSelector("text");
  const DataSource plain{challenge, FilePathSpec{dir.write("out.jsonl", "{\"text\": \"yes\"}\n{\"text\": [\"b\"]}\n")}};
  struct Case {
    bool showPreprocessed;
    std::vector<LineRecord> records;
  };
  // Without the flag the whole JSON lines are shown, yet the score is 1.0 because the selected
  // "Yes" and "yes" agree once upper-cased. With it, the upper-cased selection is shown. In the
  // second item "A" "B" differs from "B" in both cases, so it scores 0.0.
  const Case cases[] = {
      {false,
       {{"In", "{\"text\": \"Yes\", \"n\": 1}", "{\"text\": \"yes\"}", 1, 1.0},
        {"in", "{\"text\": [\"a\", \"B\"]}", "{\"text\": [\"b\"]}", 2, 0.0}}},
      {true, {{"IN", "\"YES\"", "\"YES\"", 1, 1.0}, {"IN", "\"A\" \"B\"", "\"B\"", 2, 0.0}}},
  };
  for (const Case& c : cases) {
    const EvaluationScheme scheme = readMetricOptionScheme("Accuracy:u");
    DataSource dataSource = applySchemeToDataSource(scheme, plain);
    // The flag is set on a data source made afresh for each case, so plain stays as it was for the
    // next one.
    dataSource.dataSourceChallengeData.challengeDataSourceShowPreprocessed = c.showPreprocessed;
    const ReadOutcome outcome = testing::readAll(*scoredLineSource(scheme.metric(), dataSource, 1));
    ASSERT_EQ(outcome.failure, "") << c.showPreprocessed;
    ASSERT_EQ(outcome.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const LineRecord& record = outcome.records[i];
      EXPECT_EQ(record.input, c.records[i].input) << c.showPreprocessed;
      EXPECT_EQ(record.expected, c.records[i].expected) << c.showPreprocessed;
      EXPECT_EQ(record.output, c.records[i].output) << c.showPreprocessed;
      EXPECT_EQ(record.score, c.records[i].score) << c.showPreprocessed;
    }
  }
}

// Many items over several batches, each item's texts its own.
LineFiles manyItems(std::size_t count, std::size_t badOutputLine) {
  LineFiles files;
  // Lines count from 1, so a badOutputLine of 0 matches none and leaves every output filled.
  for (std::size_t i = 1; i <= count; ++i) {
    files.input.push_back("item " + std::to_string(i));
    // The words repeat with periods 7, 5 and 3, so neighbouring items differ and a mix-up of items
    // would show. Item 8 expects "w1 a b c w3" and gets "a b w2 c".
    files.expected.push_back("w" + std::to_string(i % 7) + " a b c w" + std::to_string(i % 5));
    files.output.push_back(i == badOutputLine ? "" : "a b w" + std::to_string(i % 3) + " c");
  }
  return files;
}

// Commas and full stops glued to the words of every other item, for a tokenizer to
// split off.
LineFiles withGluedPunctuation(LineFiles files) {
  for (std::vector<std::string>* lines : {&files.input, &files.expected, &files.output}) {
    for (std::size_t i = 0; i < lines->size(); i += 2) (*lines)[i] = (*lines)[i] + ", w" + std::to_string(i) + ".";
  }
  return files;
}

// Scoring on several threads must not show in the result: records, numbers, score bits and the
// place and text of a failure have to match the reading on one thread.
TEST(ScoredLineSource, TheSameRecordsAndFailuresWhateverTheNumberOfThreads) {
  struct Case {
    const char* scheme;
    LineFiles files;
    bool showPreprocessed = false;
    std::optional<Tokenizer> tokenizer = std::nullopt;
  };
  LineFiles tooShort = manyItems(9000, 0);
  // One output line is dropped, so 8999 items are complete before the lengths are found to differ.
  tooShort.output.pop_back();
  LineFiles badNumber = manyItems(9000, 0);
  // MSE needs numbers, so each text is replaced by its length: "w1 a b c w1" becomes 11, and the
  // output "a b w1 c", of 8 characters, becomes 8 % 4 = 0.
  for (std::string& line : badNumber.expected) line = std::to_string(line.size());
  for (std::string& line : badNumber.output) line = std::to_string(line.size() % 4);
  badNumber.output[6999] = "seven";
  // Cases that leave out the last members get the raw texts shown and no tokenizer.
  const Case cases[] = {
      {"BLEU", manyItems(9000, 0)},
      {"Mean/WER", manyItems(5000, 0)},
      {"MSE", badNumber},
      {"CER", tooShort},
      // The tokenizer and the scheme's patterns run where the items are scored.
      {"BLEU", withGluedPunctuation(manyItems(9000, 0)), true, Tokenizer::V13a},
      {"BLEU:s<(w\\d)\\d><\\1>", withGluedPunctuation(manyItems(9000, 0)), true, Tokenizer::V14International},
      {"WER:l", withGluedPunctuation(tooShort), false, Tokenizer::Minimalistic},
  };
  for (const Case& c : cases) {
    testing::TempDirectory dir;
    const DataSource dataSource =
        testing::scoringDataSource(dir, c.files, c.scheme, c.showPreprocessed, "out.tsv", c.tokenizer);
    const Metric metric = readMetricOptionScheme(c.scheme).metric();
    // The reading on one thread is the reference. A fault common to both readings would pass here,
    // which is why the exact counts and messages are checked after the loop.
    const ReadOutcome alone = testing::readAll(*scoredLineSource(metric, dataSource, 1));
    const ReadOutcome together =
        testing::readAll(*scoredLineSource(metric, dataSource, 4, ScoringSpread::OnEveryThread));
    // Sizes are asserted before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(alone.records.size(), together.records.size()) << c.scheme;
    EXPECT_EQ(alone.failure, together.failure) << c.scheme;
    for (std::size_t i = 0; i < alone.records.size(); ++i) {
      ASSERT_EQ(alone.records[i].lineNumber, i + 1);
      ASSERT_EQ(together.records[i].lineNumber, i + 1);
      ASSERT_EQ(alone.records[i].input, together.records[i].input);
      ASSERT_EQ(alone.records[i].expected, together.records[i].expected);
      ASSERT_EQ(alone.records[i].output, together.records[i].output);
      // Comparing bits demands the very same double, not just a close one, and would also tell 0.0
      // from -0.0.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(alone.records[i].score),
                std::bit_cast<std::uint64_t>(together.records[i].score))
          << c.scheme << " item " << i + 1;
    }
  }
  // The failures come where they are met.
  testing::TempDirectory dir;
  const ReadOutcome bad =
      testing::readAll(*scoredLineSource(MSE{}, testing::scoringDataSource(dir, badNumber, "MSE"), 4,
                                         ScoringSpread::OnEveryThread));
  EXPECT_EQ(bad.records.size(), 6999u);
  EXPECT_EQ(bad.failure, "Line 7000: Unexpected data [input does not start with a digit]");
  const ReadOutcome shortOutput =
      testing::readAll(*scoredLineSource(CER{}, testing::scoringDataSource(dir, tooShort, "CER"), 4,
                                         ScoringSpread::OnEveryThread));
  // The end of the shorter file is a failure too, and comes after the 8999 items that all three
  // files have.
  EXPECT_EQ(shortOutput.records.size(), 8999u);
  EXPECT_EQ(shortOutput.failure, "Too few lines in the output file");
}

// The one-pass source must not be told apart from zipping one stream per output: same lists, same
// failure, same place. Where several outputs go wrong at the same item, their order decides which
// failure is reported.
TEST(ScoredCandidateSource, OnePassGivesTheListsAndTheFailureOfTheZippedStreams) {
  struct Case {
    const char* name;
    const char* scheme;
    LineFiles files;  // with the first output
    std::vector<std::vector<std::string>> others;
    bool showPreprocessed = false;
    std::optional<Tokenizer> tokenizer = std::nullopt;
  };
  const LineFiles texts = withGluedPunctuation(manyItems(9000, 0));
  // Works on a copy of the lines. A size equal to the present one changes nothing, as with the
  // 9000 in the first case.
  const auto shortened = [](std::vector<std::string> lines, std::size_t size) {
    lines.resize(size);
    return lines;
  };
  const auto changed = [](std::vector<std::string> lines, std::size_t line, std::string text) {
    // Lines are given from 1, as in the messages, hence the minus one.
    lines[line - 1] = std::move(text);
    return lines;
  };
  // Single digits on both sides, with periods 10 and 7, so MAE can read every line and the errors
  // vary.
  LineFiles numbers;
  for (std::size_t i = 1; i <= 9000; ++i) {
    numbers.input.push_back("item " + std::to_string(i));
    numbers.expected.push_back(std::to_string(i % 10));
    numbers.output.push_back(std::to_string(i % 7));
  }
  LineFiles badMain = numbers;
  badMain.output[6999] = "seven";
  LineFiles shortInput = numbers;
  shortInput.input.pop_back();
  LineFiles hard = manyItems(9000, 0);
  // The pattern's nested repetition can split 40 letters a in 2^39 ways, and the final b makes $
  // fail after each. The engine therefore gives up at its match limit instead of finding that the
  // other branch, b, matches.
  hard.expected[6999] = std::string(40, 'a') + "b";
  const std::string matchLimit = "regular expression `(a+)+$|b` exceeded the match limit on line 7000";

  const Case cases[] = {
      {"texts", "BLEU", texts, {texts.expected, shortened(texts.output, 9000)}, true, Tokenizer::V13a},
      {"a later output one line short", "BLEU", texts, {texts.output, shortened(texts.output, 8999)}},
      {"a later output one line long", "BLEU", texts, {changed(texts.output, 9000, "x"), texts.output}},
      {"the first output short, a later one long", "WER", manyItems(9000, 4), {[&] {
         std::vector<std::string> lines = texts.output;
         lines.push_back("more");
         return lines;
       }()}},
      {"the input short", "MAE", shortInput, {numbers.output}},
      {"a later output ends where an even later one fails", "MAE", numbers,
       {shortened(numbers.output, 6999), changed(numbers.output, 7000, "seven")}},
      {"the first output fails where a later one ends", "MAE", badMain, {shortened(numbers.output, 6999)}},
      {"the scheme's pattern over its limit, shown", "Accuracy:m<(a+)+$|b>", hard, {hard.output}, true},
      {"the scheme's pattern over its limit, read", "Accuracy:m<(a+)+$|b>", hard, {hard.output}},
  };
  for (const Case& c : cases) {
    testing::TempDirectory dir;
    const DataSource dataSource =
        testing::scoringDataSource(dir, c.files, c.scheme, c.showPreprocessed, "out.tsv", c.tokenizer);
    const Metric metric = readMetricOptionScheme(c.scheme).metric();
    const std::vector<SmartSourceSpec> outputs = testing::withOutputs(dir, dataSource, c.others);
    // Computed once per case and compared with the one-pass result for both thread counts.
    const testing::CandidatesOutcome zipped = testing::zippedCandidates(metric, dataSource, outputs);
    for (const unsigned threads : {1u, 4u}) {
      const testing::CandidatesOutcome onePass = testing::readAllCandidates(
          *scoredCandidateSource(metric, dataSource, outputs, threads, ScoringSpread::OnEveryThread));
      // firstDifference gives an empty text when the two outcomes agree, so a failing test prints
      // what differs, not just that something does.
      EXPECT_EQ(testing::firstDifference(onePass, zipped), "") << c.name << " on " << threads << " threads";
    }
  }
  // What the failures are, where they come.
  testing::TempDirectory dir;
  const DataSource numbersSource = testing::scoringDataSource(dir, numbers, "MAE");
  // The loop above shows only that both ways agree. The calls below state the counts and messages,
  // so an error shared by both would be seen.
  const auto onePass = [&](const std::vector<std::vector<std::string>>& others) {
    return testing::readAllCandidates(
        *scoredCandidateSource(MAE{}, numbersSource, testing::withOutputs(dir, numbersSource, others), 4));
  };
  // The shortened output stands before the one with "seven", so at item 7000 its end is reported
  // and the parse failure is not.
  const testing::CandidatesOutcome laterEnds =
      onePass({shortened(numbers.output, 6999), changed(numbers.output, 7000, "seven")});
  EXPECT_EQ(laterEnds.lists.size(), 6999u);
  EXPECT_EQ(laterEnds.failure, "Too few lines in the output file");
  const testing::CandidatesOutcome laterFails = onePass({numbers.output, changed(numbers.output, 7000, "seven")});
  EXPECT_EQ(laterFails.lists.size(), 6999u);
  EXPECT_EQ(laterFails.failure, "Line 7000: Unexpected data [input does not start with a digit]");
  const DataSource hardSource = testing::scoringDataSource(dir, hard, "Accuracy:m<(a+)+$|b>", true);
  const testing::CandidatesOutcome overTheLimit = testing::readAllCandidates(*scoredCandidateSource(
      readMetricOptionScheme("Accuracy:m<(a+)+$|b>").metric(), hardSource, {hardSource.dataSourceOut}, 4));
  // The long text is in the expected data, so the limit is met at item 7000 even with a single
  // output.
  EXPECT_EQ(overTheLimit.lists.size(), 6999u);
  EXPECT_EQ(overTheLimit.failure, matchLimit);
}

TEST(ScoredCandidateSource, AMissingLaterOutputFailsAfterTheFirstOutputsFirstItem) {
  testing::TempDirectory dir;
  const DataSource dataSource = testing::scoringDataSource(dir, {{"a", "b"}, {"1", "2"}, {"x", "2"}}, "MAE");
  // The second path is never written, so opening it fails, but that must not hide the failure of
  // the first output, whose first line "x" is no number.
  const std::vector<SmartSourceSpec> outputs{dataSource.dataSourceOut, FilePathSpec{(dir.path() / "gone.tsv").string()}};
  const testing::CandidatesOutcome zipped = testing::zippedCandidates(MAE{}, dataSource, outputs);
  // Checks the reference itself first: were the zipped streams to report the missing file,
  // agreeing with them below would prove something else.
  EXPECT_NE(zipped.failure.find("Unexpected data"), std::string::npos) << zipped.failure;
  for (const unsigned threads : {1u, 4u}) {
    EXPECT_EQ(testing::firstDifference(testing::readAllCandidates(*scoredCandidateSource(MAE{}, dataSource, outputs, threads)),
                                       zipped),
              "");
  }
  // With a readable first output, nothing fails before the second is needed, so now the missing
  // file is the failure.
  const DataSource good = testing::scoringDataSource(dir, {{"a", "b"}, {"1", "2"}, {"1", "2"}}, "MAE");
  const testing::CandidatesOutcome missing =
      testing::readAllCandidates(*scoredCandidateSource(MAE{}, good, {good.dataSourceOut, outputs[1]}, 1));
  EXPECT_EQ(testing::firstDifference(missing, testing::zippedCandidates(MAE{}, good, {good.dataSourceOut, outputs[1]})),
            "");
  // Item 1 of the first output scores well but has no partner in the missing file, so no list may
  // come out.
  EXPECT_TRUE(missing.lists.empty());
  EXPECT_NE(missing.failure.find("gone.tsv"), std::string::npos) << missing.failure;
}

TEST(ScoredLineSource, OpensNothingUntilPulled) {
  testing::TempDirectory dir;
  DataSource dataSource = testing::scoringDataSource(dir, {{"a"}, {"1"}, {"1"}}, "MSE");
  dataSource.dataSourceOut = FilePathSpec{(dir.path() / "gone.tsv").string()};
  // Built outside EXPECT_THROW on purpose: an exception here would fail the test, so the missing
  // output may only be noticed at the first pull.
  const auto stream = scoredLineSource(MSE{}, dataSource, 1);
  EXPECT_THROW(stream->next(), support::InputError);
}

}  // namespace
}  // namespace vantu
