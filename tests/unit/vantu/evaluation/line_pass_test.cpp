/*
 * Checks that a line pass gives the same values, sum and failure however many threads it runs on.
 * The runLinePass tests feed generated numbers from memory, record what the sink consumes and
 * compare the outcome with that of a one-thread run, which serves as the reference. Further tests
 * make a stream fail midway or limit how many threads may start. The last test works on files
 * instead and compares dispatchMetric with recordZipRoad, a separate way to compute the same
 * metrics. Doubles are compared by their bits, since a reordered addition may change only the last
 * one.
 */
#include "vantu/evaluation/line_pass.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/evaluation_fixtures.hpp"
#include "fixtures/metric_names.hpp"
#include "fixtures/memory_line_sources.hpp"
#include "fixtures/thread_starts.hpp"
#include "support/worker_pool.hpp"
#include "vantu/evaluation/metric_dispatch.hpp"
#include "vantu/evaluation/runners.hpp"
#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/metric_kinds.hpp"

namespace vantu {
namespace {

// The threads of a pass on several.
constexpr unsigned kSeveralThreads = 4;

using testing::TempDirectory;
using testing::TestSet;
using testing::Usage;

// Every value in the order consumed, and their sum taken in that order.
struct RecordingSink {
  std::vector<double> values;
  double sum = 0.0;
  // There is no lock here, so the pass must make its calls one at a time, whichever thread valued
  // the items.
  void consume(double value) {
    values.push_back(value);
    sum += value;
  }
};

// The first pair of readers serves the expected data, the second the output. In each, the first
// reader takes the text of a line and the second an ItemTarget; the itemIsLine flag of the sources
// lets tests exercise both.
const ItemReadings<double, double> kNumberReadings{
    {parseNumberItem, [](const ItemTarget& target) { return parseTargetText(target, parseNumberItem); }},
    {parseNumberItem, [](const ItemTarget& target) { return parseTargetText(target, parseNumberItem); }}};

// Numbers whose squared differences do not add up exactly, so that any change in the
// order of the additions shows in the sum.
std::vector<std::string> numberLines(int count, int seed) {
  std::vector<std::string> lines;
  // The state depends on the seed alone and wraps modulo 2^64, so a given count and seed always
  // produce the same lines. Tests use different seeds for the two sides to get nonzero
  // differences.
  std::uint64_t state = static_cast<std::uint64_t>(seed) * 2654435761u + 1;
  for (int i = 0; i < count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves 53 bits, which a double holds exactly; dividing by 2^53 gives a number from
    // 0 up to but not including 1, scaled to the range up to 1000. std::to_string then writes six
    // decimals, so the lines always start with a digit.
    lines.push_back(std::to_string(static_cast<double>(state >> 11) / 9007199254740992.0 * 1000.0));
  }
  return lines;
}

// What one pass left behind. After a failure, values and sum still hold what was consumed before
// it, so two failing runs can be compared in full.
struct PassOutcome {
  std::vector<double> values;
  double sum = 0.0;
  std::string failure;  // empty when the pass ended normally
  bool allClosed = false;
};

template <typename Step>
PassOutcome runPass(const std::vector<std::string>& expected, const std::vector<std::string>& output, const Step& step,
                    unsigned threads, bool itemIsLine) {
  // One usage per source: each is read on a thread of its own.
  auto expectedUsage = std::make_shared<Usage>();
  auto outUsage = std::make_shared<Usage>();
  LineSource expectedSource = testing::memorySource(expected, expectedUsage);
  LineSource outSource = testing::memorySource(output, outUsage);
  expectedSource.itemIsLine = itemIsLine;
  outSource.itemIsLine = itemIsLine;
  RecordingSink sink;
  PassOutcome outcome;
  // The exception is caught here so that the sink, which lives outside the try block, can still be
  // read after a failure.
  try {
    runLinePass(kNumberReadings, step, sink, expectedSource, outSource, threads);
  } catch (const std::exception& error) {
    outcome.failure = error.what();
  }
  outcome.values = std::move(sink.values);
  outcome.sum = sink.sum;
  // Each source must have been opened exactly once as well as closed; a pass that never opened
  // one, or read it twice, counts as wrong.
  outcome.allClosed = expectedUsage->allClosed() && expectedUsage->opened == 1 && outUsage->allClosed() &&
                      outUsage->opened == 1;
  return outcome;
}

void expectSameOutcome(const PassOutcome& oneThread, const PassOutcome& machine) {
  EXPECT_EQ(oneThread.failure, machine.failure);
  // Stops this function on a length mismatch, because the loop below indexes both vectors by the
  // length of the first.
  ASSERT_EQ(oneThread.values.size(), machine.values.size());
  for (std::size_t i = 0; i < oneThread.values.size(); ++i) {
    // Comparing bits tells 0.0 from -0.0 and accepts a NaN equal to itself, neither of which
    // operator== does.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(oneThread.values[i]), std::bit_cast<std::uint64_t>(machine.values[i]))
        << "value " << i;
  }
  EXPECT_EQ(std::bit_cast<std::uint64_t>(oneThread.sum), std::bit_cast<std::uint64_t>(machine.sum));
  EXPECT_TRUE(oneThread.allClosed);
  EXPECT_TRUE(machine.allClosed);
}

double squaredError(double e, double o) { return (e - o) * (e - o); }

// The same squared error after about a microsecond of work, so that the first batch
// shows costly items; records the threads it ran on.
struct CostlyStep {
  // Held by shared_ptr so that copies of the step made during a pass still record into the same
  // set, which the test reads through its own copy. It also lets the const call operator insert.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::set<std::thread::id>> threads = std::make_shared<std::set<std::thread::id>>();
  double operator()(double e, double o) const {
    // A busy loop rather than a sleep keeps the thread occupied for at least the microsecond.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
    // Taken only after the wait, so that the costly part of several threads can overlap; the lock
    // covers little more than the insertion.
    const std::lock_guard lock(*mutex);
    threads->insert(std::this_thread::get_id());
    return squaredError(e, o);
  }
};

TEST(LinePass, ValuesOnEveryThreadEqualThoseOfOneThreadBitForBit) {
  struct Case {
    const char* name;
    int positions;
    bool costly;
    bool itemIsLine;
  };
  const Case cases[] = {
      {"small, cheap", 1000, false, true},
      {"cheap beyond the positions kept on one thread", 200001, false, true},
      {"cheap, through the item targets", 100000, false, false},
      {"costly, several batches", 3 * 4096 + 17, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = numberLines(c.positions, 1);
    const std::vector<std::string> output = numberLines(c.positions, 2);
    if (c.costly) {
      const CostlyStep step;
      const PassOutcome oneThread = runPass(expected, output, step, 1u, c.itemIsLine);
      // The one-thread run has already recorded its thread; without clearing, it would count
      // towards the check after the second run.
      step.threads->clear();
      const PassOutcome machine = runPass(expected, output, step, kSeveralThreads, c.itemIsLine);
      expectSameOutcome(oneThread, machine);
      // More than two means at least three distinct threads called the step out of the four
      // requested.
      EXPECT_GT(step.threads->size(), 2u) << "the costly items were valued on several threads";
    } else {
      const PassOutcome oneThread = runPass(expected, output, squaredError, 1u, c.itemIsLine);
      const PassOutcome machine = runPass(expected, output, squaredError, kSeveralThreads, c.itemIsLine);
      expectSameOutcome(oneThread, machine);
    }
  }
}

// A failure ends the pass with the message one thread gives, wherever it falls: in the
// first batch, in a later one, at a batch boundary, at the end of either stream.
TEST(LinePass, FailuresAreThoseOfOneThreadWhereverTheyFall) {
  struct Case {
    const char* name;
    int expectedLines;
    int outputLines;
    int wrongExpectedAt;  // 0-based line made unparsable, -1 for none
    int wrongOutputAt;
    std::string failure;
  };
  const int cheap = 100000;
  const Case cases[] = {
      {"wrong output in the first batch", cheap, cheap, -1, 10, "Line 11: Unexpected data [input does not start with a digit]"},
      {"wrong output before wrong expected", cheap, cheap, 70000, 70000,
       "Line 70001: Unexpected data [input does not start with a digit]"},
      {"wrong expected in a later batch", cheap, cheap, 90000, -1, "Line 90001: Unexpected data [input does not start with a digit]"},
      {"too few output lines after the first batch", cheap, 4096, -1, -1, "Too few lines in the output file"},
      {"too many output lines at a batch boundary", 65536 + 16384, cheap, -1, -1, "Too many lines in the output file"},
      {"too few output lines in a later batch", cheap, 80001, -1, -1, "Too few lines in the output file"},
      {"a wrong line where the other stream ended", 80001, 80002, -1, 80001,
       "Line 80002: Unexpected data [input does not start with a digit]"},
      {"a wrong last line at a batch boundary", 65536 + 16384 + 1, 65536 + 16384, 65536 + 16384, -1,
       "Line 81921: Unexpected data [input does not start with a digit]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = numberLines(c.expectedLines, 3);
    std::vector<std::string> output = numberLines(c.outputLines, 4);
    // Replaced after generation, so the other lines stay as they were. Neither "x" nor "y" starts
    // with a digit, which is what the expected message names.
    if (c.wrongExpectedAt >= 0) expected[c.wrongExpectedAt] = "x";
    if (c.wrongOutputAt >= 0) output[c.wrongOutputAt] = "y";
    for (const bool itemIsLine : {true, false}) {
      const PassOutcome oneThread = runPass(expected, output, squaredError, 1u, itemIsLine);
      const PassOutcome machine = runPass(expected, output, squaredError, kSeveralThreads, itemIsLine);
      // The reference itself is held to the literal message; otherwise both runs could agree on a
      // wrong one.
      EXPECT_EQ(oneThread.failure, c.failure);
      expectSameOutcome(oneThread, machine);
      // The costly road meets the failures the same way.
      const PassOutcome costly = runPass(expected, output, CostlyStep{}, kSeveralThreads, itemIsLine);
      // Only the message and the closing of the sources are checked for this run, not its values.
      EXPECT_EQ(costly.failure, c.failure);
      EXPECT_TRUE(costly.allClosed);
    }
  }
}

// A reading failure of one stream is raised after the values of the lines before it.
TEST(LinePass, AReadingFailureComesInItsTurn) {
  class FailingLines final : public support::LineStream {
   public:
    explicit FailingLines(int failAt) : failAt_(failAt) {}
    std::optional<std::string_view> next() override {
      // Tested before the counter moves, so exactly failAt lines, "0" to failAt - 1, are handed
      // out before the throw.
      if (count_ == failAt_) throw support::InputError("Cannot read file `out.tsv`: broken");
      line_ = std::to_string(count_++);
      // The view points into line_, which the following call overwrites, so a reader must use or
      // copy the text before asking for another line.
      return std::string_view(line_);
    }

   private:
    int failAt_;
    int count_ = 0;
    std::string line_;
  };
  // 4096 puts the failure right after the first batch; the others fall inside the first batch or
  // well beyond it.
  for (const int failAt : {100, 4096, 70000, 100000}) {
    SCOPED_TRACE(failAt);
    for (const unsigned threads : {1u, kSeveralThreads}) {
      auto usage = std::make_shared<Usage>();
      const LineSource expected = testing::memorySource(numberLines(200000, 5), usage);
      // Copies the settings of the expected source and then swaps the stream, so usage tracks the
      // expected side only.
      LineSource output = expected;
      output.lineStream = [failAt] { return std::make_unique<FailingLines>(failAt); };
      RecordingSink sink;
      try {
        runLinePass(kNumberReadings, squaredError, sink, expected, output, threads);
        ADD_FAILURE() << "no failure";
      } catch (const support::InputError& error) {
        EXPECT_STREQ(error.what(), "Cannot read file `out.tsv`: broken");
      }
      EXPECT_EQ(sink.values.size(), static_cast<std::size_t>(failAt));
      EXPECT_TRUE(usage->allClosed());
    }
  }
}

// Where the system starts only some of the threads, or none, the pass goes on with those
// it has (the reading done by the valuing thread, the valuing by the consuming one) and
// gives what one thread gives, failures included. The starts come in this order: the
// output's reader, the expected data's reader, the valuing threads.
TEST(LinePass, WhereThreadsCannotStartTheOutcomeIsThatOfOneThread) {
  struct Case {
    const char* name;
    int expectedLines;
    int outputLines;
    int wrongOutputAt;
    bool costly;
  };
  const int costlyLines = 3 * 4096 + 17;
  const Case cases[] = {
      {"cheap beyond the positions kept on one thread", 200001, 200001, -1, false},
      {"cheap, wrong output in a later batch", 100000, 100000, 90000, false},
      {"cheap, too few output lines in a later batch", 100000, 80001, -1, false},
      {"costly, several batches", costlyLines, costlyLines, -1, true},
      {"costly, wrong output in a later batch", costlyLines, costlyLines, 9000, true},
      {"costly, too many output lines", costlyLines, costlyLines + 4096, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = numberLines(c.expectedLines, 6);
    std::vector<std::string> output = numberLines(c.outputLines, 7);
    if (c.wrongOutputAt >= 0) output[c.wrongOutputAt] = "y";
    // Runs before any limit is in force. The cheap step can serve as reference for the costly
    // cases too, since CostlyStep returns the same squared error.
    const PassOutcome oneThread = runPass(expected, output, squaredError, 1u, true);
    // Following the order above, 0 leaves the calling thread alone, 1 adds the output's reader, 2
    // both readers, and 3 one valuing thread.
    for (const long long allowed : {0LL, 1LL, 2LL, 3LL}) {
      SCOPED_TRACE(::testing::Message() << allowed << " starts allowed");
      // Scoped to one iteration, so that limits don't carry over to the next count or to the next
      // reference run.
      const testing::ThreadStartLimit limit(allowed);
      if (!c.costly) {
        expectSameOutcome(oneThread, runPass(expected, output, squaredError, kSeveralThreads, true));
        continue;
      }
      // Created anew for each limit so that its set of threads starts empty.
      const CostlyStep costly;
      expectSameOutcome(oneThread, runPass(expected, output, costly, kSeveralThreads, true));
      // The calling thread, and the one valuing thread of three starts.
      EXPECT_EQ(costly.threads->size(), allowed == 3 ? 2u : 1u);
    }
  }
}

// The generic road (the line pass) gives every metric's value bit for bit as the record
// zip does, on files, with and without preprocessing.
template <typename Tag>
MetricOutput recordZipRoad(const Metric& metric, const LineSourcesSpecification& sources) {
  // Tag has to match the metric passed in: both std::get calls throw when the variant holds
  // another kind. The step below refers to this local, which is fine because the whole run ends
  // before the function returns.
  const KindTraits<Tag> traits(std::get<Tag>(toSingletonMetric(toHelper(metric))));
  auto step = [&traits](const auto& record) { return traits.step(record.expected, record.output); };
  const MetricValue value =
      runMetricWithFinalStep(withoutInputContextOps, kindParserSpec(Tag{}), step,
                             KindTraits<Tag>::finalStep(std::get<MetricOfTag<Tag>>(metric)), makeWithoutInputContext(sources));
  return MetricOutput{SimpleRun{value}, std::nullopt};
}

std::string sentences(int count, int seed) {
  const char* const words[] = {"the", "a", "cat", "dog", "sat", "on", "mat", ",", ".", "3.5", "zażółć", "it's"};
  std::uint64_t state = static_cast<std::uint64_t>(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top four bits give 0 to 15, so a line has 1 to 16 words and is never empty.
    const int length = static_cast<int>(state >> 60) + 1;
    for (int w = 0; w < length; ++w) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      if (w > 0) text += ' ';
      // The 12 must stay equal to the number of entries in words: a larger modulus would read past
      // the array, a smaller one would leave words unused.
      text += words[(state >> 33) % 12];
    }
    text += '\n';
  }
  return text;
}

// Class labels as Accuracy reads them: plain and padded labels (white space of ASCII and
// beyond), word distributions, probabilities against "1" and "0", empty lines.
std::string labels(int count, int seed) {
  // The literal before "dog" is split because a hex escape takes in every hex digit after it, and
  // the d would otherwise become part of the escape.
  const char* const texts[] = {"cat", "dog", " cat", "cat\t", "\xc2\xa0" "dog", "dog\xe2\x80\x83", "",
                               "cat:0.6 dog:0.4", "dog:0.2 cat:0.8", "1", "0", "0.7", "0.2", "1.0",
                               "żółw", " żółw ", "a b", "cat:"};
  std::uint64_t state = static_cast<std::uint64_t>(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    text += texts[(state >> 33) % std::size(texts)];
    text += '\n';
  }
  return text;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(LinePass, TheGenericRoadGivesWhatTheRecordZipGives) {
  const TempDirectory dir;
  const TestSet numbers{joinedLines(numberLines(150000, 6)), joinedLines(numberLines(150000, 7))};
  const TestSet texts{sentences(30000, 8), sentences(30000, 9)};
  const TestSet labelSet{labels(100000, 10), labels(100000, 11)};
  // Leaves the text unchanged, yet its presence alone makes the sources stop treating a line as
  // the item. It is used for the numbers, whose text an added word would alter.
  const TextPreprocessing sameText([](std::string_view text, std::string& out) { out.assign(text); });
  const TextPreprocessing withWord([](std::string_view text, std::string& out) {
    out.assign(text);
    out += " end";
  });
  struct Case {
    const char* metric;
    const TestSet* set;
    // Each function is instantiated for the tag of the metric named beside it; a mismatched pair
    // would throw in recordZipRoad.
    MetricOutput (*recordZip)(const Metric&, const LineSourcesSpecification&);
    const TextPreprocessing* preprocess;
  };
  const Case cases[] = {
      {"MSE", &numbers, recordZipRoad<SAMSE>, &sameText},
      {"MAE", &numbers, recordZipRoad<SAMAE>, &sameText},
      {"BLEU", &texts, recordZipRoad<SABLEU>, &withWord},
      {"WER", &texts, recordZipRoad<SAWER>, &withWord},
      {"CER", &texts, recordZipRoad<SACER>, &withWord},
      {"Accuracy", &texts, recordZipRoad<SAAccuracy>, &withWord},
      {"Accuracy", &labelSet, recordZipRoad<SAAccuracy>, &withWord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metric);
    const Metric metric = testing::metricNamed(c.metric);
    ChallengeDataSource challenge = testing::challengeOf(dir, *c.set);
    const SmartSourceSpec output = FilePathSpec{dir.write("out.tsv", c.set->output)};
    for (const bool preprocessed : {false, true}) {
      // A default-constructed TextPreprocessing stands for none, which covers the road where the
      // line itself is the item.
      challenge.challengeDataSourcePreprocess = preprocessed ? *c.preprocess : TextPreprocessing();
      const LineSourcesSpecification sources = dataSourceLineSources(DataSource{challenge, output});
      // Confirms that the two rounds really take different roads, so that the comparison below
      // covers both.
      EXPECT_EQ(sources.outSource.itemIsLine, !preprocessed);
      const double lineValue = std::get<SimpleRun>(dispatchMetric(metric, sources).metricOutputResult).value;
      const double zipValue = std::get<SimpleRun>(c.recordZip(metric, sources).metricOutputResult).value;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(lineValue), std::bit_cast<std::uint64_t>(zipValue))
          << lineValue << " " << zipValue;
    }
  }
}

}  // namespace
}  // namespace vantu
