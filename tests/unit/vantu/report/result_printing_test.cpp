/*
 * Checks the printed form of evaluation results: the exact text, the exit code and the error
 * stream. The layout depends on the number of outputs and metrics and on whether file names carry
 * parameters, so the tables go through these cases. The print helper runs showTheResult on string
 * streams, and the small builders supply its arguments. The last two tests check output names and
 * cross tables on their own.
 */
#include "vantu/report/result_printing.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantu {
namespace {

struct Printed {
  int exitCode;
  std::string out;
  std::string err;
};

// An exception from showTheResult passes through, and the text written until then is lost with the
// local streams.
Printed print(const ResultPrintingSpec& spec, const EvaluatedResults& results) {
  std::ostringstream out;
  std::ostringstream err;
  const int exitCode = showTheResult(out, err, spec, results);
  return {exitCode, out.str(), err.str()};
}

std::vector<MetricResult> simple(std::vector<double> values) {
  std::vector<MetricResult> results;
  for (double value : values) results.push_back(SimpleRun{value});
  return results;
}

// Fixes the number of decimals, so 0.5 with two digits prints as 0.50, where default options print
// 0.5.
FormattingOptions precision(int digits) {
  FormattingOptions options;
  options.decimalPlaces = digits;
  return options;
}

// Schemes with common suffixes form a cross table: BLEU:lc, BLEU:s, WER:lc and WER:s become the
// rows BLEU: and WER: under the columns lc and s, set off by blank lines from the single rows. Of
// a repeated name the earlier value is dropped, so A, B, A with 1, 2, 3 prints B before A.
TEST(ShowTheResult, OneOutput) {
  struct Case {
    std::string name;
    ResultPrintingSpec spec;
    EvaluatedResults results;
    std::string expected;
  } cases[] = {
      {"one value", {{"Accuracy"}, precision(3)}, {{FilePathSpec{"out.tsv"}, simple({0.45678})}},
       "0.457\n"},
      {"bootstrap", {{"Accuracy"}, {}},
       {{FilePathSpec{"out.tsv"}, {BootstrapResampling{{0.8, 0.7}}}}}, "0.750±0.050\n"},
      {"parameters of a single output are not shown", {{"Accuracy"}, {}},
       {{FilePathSpec{"out-lr=0.1.tsv"}, simple({0.5})}}, "0.5\n"},
      {"two metrics, no cross table", {{"Accuracy", "F1"}, precision(2)},
       {{Stdin{}, simple({0.5, 0.25})}}, "Accuracy\t0.50\nF1\t0.25\n"},
      {"cross table between single rows",
       {{"Accuracy", "BLEU:lc", "BLEU:s", "WER:lc", "WER:s", "MAE"}, {}},
       {{Stdin{}, simple({1, 2, 3, 4, 5, 6})}},
       "Accuracy\t1.0\n\n\tlc\ts\nBLEU:\t2.0\t3.0\nWER:\t4.0\t5.0\n\nMAE\t6.0\n"},
      {"a repeated name shows the later result", {{"A", "B", "A"}, {}},
       {{Stdin{}, simple({1, 2, 3})}}, "B\t2.0\nA\t3.0\n"},
  };
  for (const Case& c : cases) {
    const Printed printed = print(c.spec, c.results);
    EXPECT_EQ(printed.exitCode, 0) << c.name;
    EXPECT_EQ(printed.out, c.expected) << c.name;
    EXPECT_EQ(printed.err, "") << c.name;
  }
}

// Once a name carries parameters, their columns replace the file name, and the header is printed
// even for a single metric. The columns are the union of the keys in byte order, which puts Z
// before p. A missing key leaves an empty cell, so the row of out.tsv starts with three tabs.
TEST(ShowTheResult, SeveralOutputs) {
  struct Case {
    std::string name;
    std::vector<std::string> schemes;
    EvaluatedResults results;
    std::string expected;
  } cases[] = {
      {"one metric, no header", {"Accuracy"},
       {{FilePathSpec{"d/out-a.tsv"}, simple({0.5})}, {FilePathSpec{"d/out-b.tsv"}, simple({0.25})}},
       "out-a\t0.5\nout-b\t0.25\n"},
      {"two metrics", {"Accuracy", "F1"},
       {{FilePathSpec{"out-a.tsv"}, simple({0.5, 1})}, {FilePathSpec{"out-b.tsv"}, simple({0.25, 2})}},
       "File name\tAccuracy\tF1\nout-a\t0.5\t1.0\nout-b\t0.25\t2.0\n"},
      {"parameter columns, sorted, with empty cells", {"Accuracy"},
       {{FilePathSpec{"out-q=2.tsv"}, simple({0.5})},
        {FilePathSpec{"out-p=1,Z=0.5.tsv"}, simple({0.25})},
        {FilePathSpec{"out.tsv"}, simple({1})}},
       "Z\tp\tq\tAccuracy\n\t\t2\t0.5\n0.5\t1\t\t0.25\n\t\t\t1.0\n"},
      {"parameter columns with one scheme keep their header", {"MAE"},
       {{FilePathSpec{"out-b=1,a=x.tsv"}, simple({0.5})}, {FilePathSpec{"out-a=y.tsv"}, simple({2})}},
       "a\tb\tMAE\nx\t1\t0.5\ny\t\t2.0\n"},
      {"names of other sources", {"Accuracy"},
       {{Stdin{}, simple({1})},
        {FilePathSpec{"runs/run.old.tsv.gz"}, simple({2})},
        {Https{"https://user:pw@example.org/o\"ut.tsv"}, simple({3})}},
       "Stdin\t1.0\nrun\t2.0\nHttps \"https://***@example.org/o\\\"ut.tsv\"\t3.0\n"},
  };
  for (const Case& c : cases) {
    const Printed printed = print({SchemeNames(c.schemes), {}}, c.results);
    EXPECT_EQ(printed.exitCode, 0) << c.name;
    EXPECT_EQ(printed.out, c.expected) << c.name;
  }
}

TEST(ShowTheResult, NothingToPrint) {
  EXPECT_THROW(
      {
        try {
          print({{"Accuracy"}, {}}, {});
        } catch (const std::runtime_error& error) {
          // EXPECT_THROW checks only the type, so the message is compared here and the exception
          // is thrown again for the macro to see.
          EXPECT_STREQ(error.what(), "no output given");
          throw;
        }
      },
      std::runtime_error);

  // A single output without a metric is reported by exit code 1 and a message on the error stream,
  // not by an exception.
  const Printed noMetric = print({{}, {}}, {{FilePathSpec{"out.tsv"}, {}}});
  EXPECT_EQ(noMetric.exitCode, 1);
  EXPECT_EQ(noMetric.out, "");
  EXPECT_EQ(noMetric.err, "no metric given, use --metric option\n");

  // Several outputs without a metric fail alike, whether their names carry parameters
  // or not, and print nothing.
  const EvaluatedResults twoPlain = {{FilePathSpec{"a.tsv"}, {}}, {FilePathSpec{"b.tsv"}, {}}};
  const EvaluatedResults twoWithParameters = {{FilePathSpec{"out-p=1.tsv"}, {}},
                                              {FilePathSpec{"out-p=2.tsv"}, {}}};
  for (const EvaluatedResults& results : {twoPlain, twoWithParameters}) {
    // These streams live outside the try block, so what was written before the exception can still
    // be examined after it.
    std::ostringstream out;
    std::ostringstream err;
    try {
      showTheResult(out, err, {{}, {}}, results);
      FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "no metric given");
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
  }
}

// In the quoted text \& parts an escape from a character that would change its reading: \380
// before 1 would read as \3801, and \SO before H as \SOH. Masking runs up to the last @, so
// u:p@ss/w@h/x shows as ***@h/x.
TEST(FormatOutputName, QuotesAddresses) {
  struct Case {
    SmartSourceSpec source;
    std::string expected;
  } cases[] = {
      {Stdin{}, "Stdin"},
      {FilePathSpec{"a.b/out"}, "out"},
      {FilePathSpec{"out.tsv"}, "out"},
      {Http{"http://h/ż1\x0eH\x7f"}, "Http \"http://h/\\380\\&1\\SO\\&H\\DEL\""},
      {Https{"https://h/a\\b\n"}, "Https \"https://h/a\\\\b\\n\""},
      // Passwords with the characters that end an authority never show.
      {Http{"http://u:pa/ss@h/x"}, "Http \"http://***@h/x\""},
      {Https{"https://u:p?a#s@h"}, "Https \"https://***@h\""},
      {Https{"https://u:p@ss/w@h/x"}, "Https \"https://***@h/x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(formatOutputName(c.source), c.expected) << c.expected;
}

// The header of three entries is printed, and its line begins with a tab because the first cell is
// empty. With one decimal 0.125 prints as 0.1.
TEST(FormatCrossTable, OmitsOnlyTwoEntryHeaders) {
  const TableWithValues<MetricResult> twoColumn{{"metric", "value"}, {{"A", simple({0.5})}}};
  const TableWithValues<MetricResult> cross{{"", "x", "y"}, {{"r", simple({0.5, 0.125})}}};
  EXPECT_EQ(formatCrossTable(precision(1), twoColumn), std::vector<std::string>{"A\t0.5"});
  EXPECT_EQ(formatCrossTable(precision(1), cross), (std::vector<std::string>{"\tx\ty", "r\t0.5\t0.1"}));
}

}  // namespace
}  // namespace vantu
