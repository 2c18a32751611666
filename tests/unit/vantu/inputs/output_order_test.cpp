#include "vantu/evaluation/core.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vantu {
namespace {

std::string messageOf(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const VantuException& exception) {
    return exception.what();
  }
  return "<nothing thrown>";
}

TEST(MissingPathErrors, CarryThePathInTheirMessage) {
  struct Case {
    void (*raise)(const std::string&);
    std::string message;
  } cases[] = {
      {throwNoInputFile, "No file with the input: `dev-0/in.tsv`"},
      {throwNoOutFile, "No file with the test results: `dev-0/in.tsv`"},
      {throwNoOutDirectory, "No directory with the test results: `dev-0/in.tsv`"},
      {throwNoOutTestDirectory, "No test subdirectory with the results obtained: `dev-0/in.tsv`"},
      {throwNoExpectedFile, "No file with the expected results: `dev-0/in.tsv`"},
      {throwNoExpectedDirectory, "No directory with the expected results: `dev-0/in.tsv`"},
      {throwNoExpectedTestDirectory, "No test subdirectory with the expected results: `dev-0/in.tsv`"},
      {throwNoHeaderFile, "No file with header specification: `dev-0/in.tsv`"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageOf([&c] { c.raise("dev-0/in.tsv"); }), c.message);
  EXPECT_STREQ(emptyOutputException().what(), "The output file is empty");
  EXPECT_STREQ(unexpectedMultipleOutputsException().what(),
               "Multiple outputs are not possible in this mode, use -o option to select an output file");
}

TEST(NaturalOrder, ComparesDigitRunsAsNumbersAndCharactersByCodePoint) {
  struct Case {
    std::string a;
    std::string b;
    std::strong_ordering order;
  } cases[] = {
      {"out-2.tsv", "out-10.tsv", std::strong_ordering::less},
      {"out-9.tsv", "out-10.tsv", std::strong_ordering::less},
      {"out-12a.tsv", "out-12b.tsv", std::strong_ordering::less},
      {"out-12z.tsv", "out-13.tsv", std::strong_ordering::less},
      {"out-lr=0.5.tsv", "out-lr=0.25.tsv", std::strong_ordering::less},
      {"out-lr=0.01.tsv", "out-lr=0.05.tsv", std::strong_ordering::less},
      {"out-lr=0.05.tsv", "out-lr=0.1.tsv", std::strong_ordering::less},
      {"out-B.tsv", "out-a.tsv", std::strong_ordering::less},
      {"out.tsv", "out.tsv.gz", std::strong_ordering::less},
      {"a10", "a10", std::strong_ordering::equal},
      {"", "", std::strong_ordering::equal},
      {"out-10.tsv", "out-9.tsv", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(naturalOrder(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(naturalOrder(c.b, c.a), 0 <=> c.order) << c.b << " vs " << c.a;
  }
}

TEST(CompareOutputsNaturally, SortsBySourcesAlone) {
  auto output = [](std::string path, double value) {
    return OutputResults{FilePathSpec{std::move(path)}, {MetricOutput{SimpleRun{value}, std::nullopt}}};
  };
  std::vector<OutputResults> outputs = {output("./test-A/out-10.tsv", 1.0), output("./test-A/out-2.tsv", 3.0),
                                        output("./test-A/out-9.tsv", 2.0)};
  std::sort(outputs.begin(), outputs.end(),
            [](const OutputResults& a, const OutputResults& b) { return compareOutputsNaturally(a, b) < 0; });
  std::vector<std::string> order;
  for (const OutputResults& o : outputs) order.push_back(std::get<FilePathSpec>(o.first).path);
  EXPECT_EQ(order, (std::vector<std::string>{"./test-A/out-2.tsv", "./test-A/out-9.tsv", "./test-A/out-10.tsv"}));
  EXPECT_EQ(compareOutputsNaturally(output("x", 1.0), output("x", 2.0)), std::strong_ordering::equal);
}

TEST(OutputItemLabels, ReadsProbabilitiesOnlyOfRawItems) {
  EXPECT_EQ(outputItemLabels(RawItemTarget{"a:0.7 b:0.3 c:0.5 d"}), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(outputItemLabels(PartiallyParsedItemTarget{{"\"x y\"", "\"z:0.1\""}}),
            (std::vector<std::string>{"\"x y\"", "\"z:0.1\""}));
}

TEST(DataFormat, IsDecidedByTheNameAlone) {
  struct Case {
    std::string name;
    DataFormat format;
  } cases[] = {
      {"out.jsonl", DataFormat::Jsonl},
      {"dev-0/out.jsonl.gz", DataFormat::Jsonl},
      {"out.jsonl.xz", DataFormat::Jsonl},
      {"out.jsonl.bz2", DataFormat::Jsonl},
      {".jsonl", DataFormat::Jsonl},
      {"https://example.com/data/out.jsonl", DataFormat::Jsonl},
      {"out.tsv", DataFormat::Tsv},
      {"out.tsv.gz", DataFormat::Tsv},
      {"in.tsv.bz2", DataFormat::Tsv},
      {"out.JSONL", DataFormat::Tsv},
      {"out.Jsonl", DataFormat::Tsv},
      {"out.jsonl.GZ", DataFormat::Tsv},
      {"out.jsonl.gz.bz2", DataFormat::Tsv},
      {"out", DataFormat::Tsv},
      {"data.old/out", DataFormat::Tsv},
      {"https://example.com/out.jsonl?version=2", DataFormat::Tsv},
  };
  for (const Case& c : cases) EXPECT_EQ(dataFormatFromPath(c.name), c.format) << c.name;

  EXPECT_EQ(getDataFormat(FilePathSpec{"a/out.jsonl.xz"}), DataFormat::Jsonl);
  EXPECT_EQ(getDataFormat(Https{"https://example.com/out.jsonl"}), DataFormat::Jsonl);
  EXPECT_EQ(getDataFormat(Http{"http://example.com/out.tsv"}), DataFormat::Tsv);
  EXPECT_EQ(getDataFormat(Stdin{}), DataFormat::Tsv);
  EXPECT_EQ(getDataFormat(NoSource{}), DataFormat::Tsv);
  EXPECT_THROW(getDataFormat(GitSpec{"a", "b"}), std::logic_error);
}

EvaluationScheme scheme(Metric metric, std::vector<PreprocessingOperation> operations = {}) {
  return EvaluationScheme(std::move(metric), std::move(operations));
}

TEST(MainEvaluationScheme, IsTheFirstSchemeWithItsOperations) {
  VantuSpecification specification;
  specification.metrics = EvaluationSchemes({scheme(BLEU{}, {LowerCasing{}}), scheme(WER{})});
  EvaluationScheme main = mainEvaluationScheme(specification);
  EXPECT_EQ(main.metric(), Metric(BLEU{}));
  EXPECT_EQ(main.operations(), (std::vector<PreprocessingOperation>{LowerCasing{}}));
  EXPECT_EQ(mainMetric(specification), Metric(BLEU{}));

  VantuSpecification none;
  for (const auto& ask : std::vector<std::function<void()>>{[&none] { mainEvaluationScheme(none); },
                                                            [&none] { mainMetric(none); }}) {
    try {
      ask();
      FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "no metric given");
    }
  }
}

DataSource tokenizedDataSource() {
  DataSource dataSource;
  ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  challenge.challengeDataSourceExpected = FilePathSpec{"./test-A/expected.tsv"};
  challenge.challengeDataSourcePreprocess = [](const std::string& text) { return text + "|Tok"; };
  challenge.challengeDataSourceFilter = FilterByFeatures{std::nullopt, {"exp:old"}};
  challenge.challengeDataSourceInHeader = TabularHeader::fromNames({"id"});
  challenge.challengeDataSourceShowPreprocessed = true;
  dataSource.dataSourceOut = FilePathSpec{"./test-A/out.tsv"};
  return dataSource;
}

TEST(ApplySchemeToDataSource, RunsTheSchemeBeforeThePreviousPreprocessing) {
  const DataSource applied = applySchemeToDataSource(scheme(BLEU{}, {UpperCasing{}}), tokenizedDataSource());
  const ChallengeDataSource& challenge = applied.dataSourceChallengeData;
  EXPECT_EQ(challenge.challengeDataSourcePreprocess("ab"), "AB|Tok");
  EXPECT_TRUE(std::holds_alternative<NoFilter>(challenge.challengeDataSourceFilter));
  EXPECT_EQ(challenge.challengeDataSourceExpected, SmartSourceSpec(FilePathSpec{"./test-A/expected.tsv"}));
  EXPECT_EQ(applied.dataSourceOut, SmartSourceSpec(FilePathSpec{"./test-A/out.tsv"}));
  EXPECT_TRUE(challenge.challengeDataSourceShowPreprocessed);

  // Applied again, the second scheme runs first.
  const DataSource twice = applySchemeToDataSource(scheme(BLEU{}, {LowerCasing{}}), applied);
  EXPECT_EQ(twice.dataSourceChallengeData.challengeDataSourcePreprocess("aB"), "AB|Tok");
}

TEST(ApplySchemeToDataSource, ReplacesTheFilterByTheSchemesFeatureFilter) {
  const DataSource applied = applySchemeToDataSource(
      scheme(Accuracy{}, {SetName{"n"}, FeatureFilter{"in[id]:7"}, FeatureFilter{"exp:b"}}), tokenizedDataSource());
  const ChallengeDataSource& challenge = applied.dataSourceChallengeData;
  const auto& filter = std::get<FilterByFeatures>(challenge.challengeDataSourceFilter);
  EXPECT_EQ(filter.filterFeatures, (std::set<std::string>{"in<id>:7", "exp:b"}));
  ASSERT_TRUE(filter.filterInHeader.has_value());
  EXPECT_EQ(filter.filterInHeader->columnNames(), (std::vector<std::string>{"id"}));
  EXPECT_EQ(challenge.challengeDataSourcePreprocess("x"), "x|Tok");
}

TEST(IsPreprocessable, FollowsTheInnerMetricOfMean) {
  struct Case {
    Metric metric;
    bool preprocessable;
  } cases[] = {
      {BLEU{}, true},
      {CharMatch{}, true},
      {SegmentAccuracy{}, true},
      {MultiLabelFMeasure{1.0}, true},
      {ProbabilisticSoftFMeasure{1.0}, true},
      {RMSE{}, false},
      {FMeasure{1.0}, false},
      {LogLossHashed{}, false},
      {SoftFMeasure{1.0}, false},
      {Mean{Indirect<Metric>(Metric(WER{}))}, true},
      {Mean{Indirect<Metric>(Metric(MultiLabelFMeasure{1.0}))}, true},
      {Mean{Indirect<Metric>(Metric(RMSE{}))}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPreprocessable(c.metric), c.preprocessable) << showMetric(c.metric);
  EXPECT_FALSE(noGraph(42).has_value());
}

// --- Lines of the three sources in step ----------------------------------------------

// A line source over fixed lines whose opening is logged.
LineSource memorySource(std::string name, std::vector<std::string> lines, std::vector<std::string>* opened) {
  LineSource source;
  source.lineStream = [name, lines, opened] {
    if (opened) opened->push_back(name);
    return support::linesFromVector(lines);
  };
  return source;
}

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
  EXPECT_TRUE(opened.empty());
  stream->next();
  EXPECT_EQ(opened, (std::vector<std::string>{"in", "exp", "out"}));
}

TEST(ItemsFromLineSource, DropsFilteredLinesButNeverTheLastRecord) {
  const Filter keep = FilterByFeatures{std::nullopt, {"exp:keep"}};
  EXPECT_EQ(records(keep, {"1", "2", "3"}, {"keep a", "drop", "keep"}, {"x", "y", "z"}),
            (std::vector<std::string>{"1,keep a,x", "3,keep,z", "Done,Done,Done"}));
  EXPECT_EQ(records(keep, {"1", "2"}, {"no", "no"}, {"x", "y"}), (std::vector<std::string>{"Done,Done,Done"}));
  EXPECT_EQ(records(keep, {"1"}, {"no", "no"}, {"x", "y"}), (std::vector<std::string>{"Done,no,y"}));
  // The features are those of the whole raw line, not of a selected part.
  const Filter json = FilterByFeatures{std::nullopt, {"exp:{\"text\""}};
  EXPECT_EQ(records(json, {"i"}, {"{\"text\": \"a\"}"}, {"o"}),
            (std::vector<std::string>{"i,{\"text\": \"a\"},o", "Done,Done,Done"}));
}

// --- Item count and single-run value -------------------------------------------------

TEST(CountItemsSink, CountsWhateverTheItemsHold) {
  CountItemsSink empty;
  EXPECT_EQ(empty.finish(), 0u);
  CountItemsSink sink;
  for (double value : {1.0, 2.0, 6.0}) sink.consume(value);
  EXPECT_EQ(sink.finish(), 3u);
}

TEST(MetricOutputValue, TakesTheSimpleRunValue) {
  EXPECT_EQ(metricOutputValue(MetricOutput{SimpleRun{0.25}, GraphSeries{{{0.0, 1.0}}}}), 0.25);
  EXPECT_THROW(metricOutputValue(MetricOutput{BootstrapResampling{{0.1}}, std::nullopt}), std::logic_error);
}

}  // namespace
}  // namespace vantu
