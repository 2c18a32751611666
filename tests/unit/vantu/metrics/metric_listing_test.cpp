/*
 * Checks the text that lists the evaluation schemes with their descriptions, from the whole
 * listing down to single table rows, and the shorter line of help examples. metricListingText is
 * split back into entries, which are matched by position with listOfAvailableEvaluationSchemes;
 * describeEvaluationScheme and exampleTableRows are then checked on their own. Expected lines
 * reach the listing through a callback, so a fixed two-line function is enough here.
 */
#include "vantu/metrics/metric_listing.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/metric_descriptions.hpp"

namespace vantu {
namespace {

// Stands in for the sample challenges: every metric's test set is the same two lines.
std::string_view twoExpectedLines(const Metric&) { return "first expected\nsecond expected\n"; }

// Splits at the two blank lines between entries. In "A\nx\n\n\nB" the separator is found at 3,
// which gives "A\nx", and the search resumes at 6 with "B". This works as long as no entry holds
// three newlines in a row itself.
std::vector<std::string> entriesOf(const std::string& listing) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t end = listing.find("\n\n\n"); end != std::string::npos;
       end = listing.find("\n\n\n", start)) {
    entries.push_back(listing.substr(start, end - start));
    start = end + 3;
  }
  // The last entry has no separator after it and would be lost without this line. An empty listing
  // gives one empty entry.
  entries.push_back(listing.substr(start));
  return entries;
}

TEST(MetricListingTest, OneEntryPerSchemeInListOrderThirteenOfThemDescribed) {
  const std::vector<std::string> entries = entriesOf(metricListingText(twoExpectedLines));
  const std::vector<EvaluationScheme>& schemes = listOfAvailableEvaluationSchemes();
  ASSERT_EQ(schemes.size(), 47u);
  // Has to stop the test on a mismatch, because the loop indexes schemes with positions taken from
  // entries.
  ASSERT_EQ(entries.size(), schemes.size());
  std::size_t described = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(entries[i].starts_with(showEvaluationScheme(schemes[i]) + "\n")) << entries[i];
    const bool hasValue = entries[i].find("\nMetric value: ") != std::string::npos;
    const bool noDescription = entries[i].ends_with("\nIF YOU WANT TO HAVE IT DESCRIBED");
    // The two flags must differ: an entry with both a value and the notice fails just as one with
    // neither does.
    EXPECT_NE(hasValue, noDescription) << entries[i];
    if (hasValue) ++described;
  }
  EXPECT_EQ(described, 13u);
  EXPECT_TRUE(entries.front().starts_with("RMSE\nTHE METRIC HAS NO DESCRIPTION YET, PLEASE ADD AN ISSUE TO "));
  EXPECT_TRUE(entries.back().starts_with("BLEU:lm<\\s+|[a-z0-9]+>\nTHE METRIC HAS NO DESCRIPTION YET"));
}

// The metric of the table's row I is in the listing exactly when it is not named as unlisted.
template <std::size_t I>
void expectListedUnlessNamedUnlisted(const std::set<std::size_t>& listedRows) {
  using M = std::variant_alternative_t<I, Metric::variant>;
  // Fails in both directions: for a row that is neither listed nor named, and for a row that is
  // listed although named.
  EXPECT_NE(listedRows.contains(I), UnlistedMetric<M>) << kMetricFacts<M>.name;
}

TEST(MetricListingTest, EveryMetricOfTheTableIsListedOrNamedAsUnlisted) {
  std::set<std::size_t> listedRows;
  // Metrics that differ just in their parameters share an index, so the set holds table rows
  // rather than single metrics.
  for (const Metric& metric : listOfAvailableMetrics()) listedRows.insert(metric.index());
  // The row number has to be a template argument, so an index sequence is expanded instead of
  // running a loop. Its length comes from the variant, which brings a newly added metric under the
  // check without an edit here.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (expectListedUnlessNamedUnlisted<I>(listedRows), ...);
  }(std::make_index_sequence<std::variant_size_v<Metric::variant>>{});
}

TEST(MetricListingTest, DescribedEntryLaysOutTheWorkedExample) {
  const Metric metric = SoftFMeasure{2.0};
  const std::string entry =
      describeEvaluationScheme(EvaluationScheme(metric, {}), twoExpectedLines);
  const MetricDescription description = *metricDescription(metric);
  // The texts end in newlines of their own, so the added ones produce blank lines between the
  // sections. The score is shown with four decimals: 0.5357142857142857 becomes 0.5357.
  EXPECT_EQ(entry, "Soft-F2.0\n" + std::string(description.description) + "\n" +
                       std::string(description.formatDescription) +
                       "\nExample\n"
                       "Expected output                     Sample output\n"
                       "first expected                      inwords:1-4\n"
                       "second expected                     inwords:1-3 indigits:5\n"
                       "\nMetric value: 0.5357" +
                       scoreExplanation(description));
}

// CER alone has a description; a single operation on the scheme is enough to get the notice
// instead.
TEST(MetricListingTest, SchemeWithOperationsHasNoDescription) {
  const EvaluationScheme lowercaseCer(CER{}, {LowerCasing{}});
  EXPECT_TRUE(describeEvaluationScheme(lowercaseCer, twoExpectedLines)
                  .starts_with("CER:l\nTHE METRIC HAS NO DESCRIPTION YET"));
}

TEST(MetricListingTest, ExampleRowsPairLinesByPosition) {
  const struct {
    std::string expected;
    std::string output;
    // The left part is padded to 35 characters and followed by one space: "a" gets 35 spaces in
    // total, and "żółw", four characters in seven bytes, gets 32.
    std::string rows;
  } cases[] = {
      // An empty expected line is padded like any other.
      {"\ninwords:1-4\n", "x\ny\n", std::string(36, ' ') + "x\ninwords:1-4" + std::string(25, ' ') + "y\n"},
      // A line longer than the column is written whole.
      {std::string(40, 'e') + "\n", "o\n", std::string(40, 'e') + " o\n"},
      // Lines without a partner are dropped, on either side.
      {"a\nb\nc\n", "1\n", "a" + std::string(35, ' ') + "1\n"},
      {"a\n", "1\n2\n", "a" + std::string(35, ' ') + "1\n"},
      // Characters, not bytes, are counted.
      {"żółw\n", "o\n", "żółw" + std::string(32, ' ') + "o\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(exampleTableRows(c.expected, c.output), c.rows);
}

TEST(MetricListingTest, HelpExamplesHoldThreeNotes) {
  const std::string examples = metricHelpExamples();
  EXPECT_TRUE(examples.starts_with("RMSE, MSE, MAE, SMAPE, Pearson, "));
  EXPECT_NE(examples.find(", BLEU, GLEU (\"Google GLEU\" not the grammar correction metric), WER, "
                          "CER (Character-Error Rate), NMI, "),
            std::string::npos);
  EXPECT_TRUE(examples.ends_with(", CharMatch, BLEU:lm<\\s+|[a-z0-9]+> (BLEU on lowercased strings, "
                                 "only Latin characters and digits considered)"));
  std::size_t notes = 0;
  // A note is recognised by the space and parenthesis that open it, so the count holds while no
  // name or pattern in the list contains that pair.
  for (std::size_t at = examples.find(" ("); at != std::string::npos; at = examples.find(" (", at + 1)) ++notes;
  EXPECT_EQ(notes, 3u);
  // A different pattern, x, still gets the same note as the scheme at the end of the list.
  EXPECT_EQ(helpExampleEntry(EvaluationScheme(BLEU{}, {LowerCasing{}, RegexpMatch{CompiledRegex::compile("x")}})),
            "BLEU:lm<x> (BLEU on lowercased strings, only Latin characters and digits considered)");
  // Plain CER carries a note, but not once an operation is attached.
  EXPECT_EQ(helpExampleEntry(EvaluationScheme(CER{}, {LowerCasing{}})), "CER:l");
}

}  // namespace
}  // namespace vantu
