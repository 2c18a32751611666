/*
 * Checks the filter that passes on the items having a factor whose rendered text equals a
 * requested feature. Records are streamed in, their factors extracted on several threads, and the
 * matching items come out in input order. Without the Cartesian switch, items before a failure are
 * still handed out. With it, the whole input must be read first, because frequencies over all
 * items decide which pairs exist, so a failure comes before any item. The helpers build streams,
 * switch settings and a failing source, and the last test runs the filter over record pairs.
 */
#include "vantu/features/feature_filter.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantu/scoring/stream_stages.hpp"

namespace vantu {
namespace {

// The threads the filter tests on.
constexpr unsigned kThreads = 4;

// Items as input, expected, output; numbered from 1.
const std::vector<LineRecord> kRecords = {
    {"Paris\tFrance", "the cat", "a cat", 1, 0.5},
    {"Berlin\t", "the dog", "the dog", 2, 1.0},
    {"Oslo\tNorway", "a cat", "3.5", 3, 0.0},
    {"x", "", "", 4, 0.25},
};

support::StreamPtr<LineRecordView> recordStream(const std::vector<LineRecord>& records) {
  std::vector<std::size_t> order(records.size());
  // The identity order, so the stream yields the records as listed and their numbers come out
  // ascending.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  return std::make_unique<ListStream<LineRecord, LineRecordView>>(
      records, order, [](const LineRecord& r) { return viewOf(r); });
}

struct Switches {
  bool shapes = false;
  bool bigrams = false;
  bool numerical = false;
  bool cartesian = false;
  long minFrequency = 1;
  std::optional<long> minCartesianFrequency;
};

FactorExtraction extractionWith(const Switches& s, std::optional<TabularHeader> header = std::nullopt) {
  BlackBoxDebuggingOptions options;
  options.wordShapes = s.shapes;
  options.bigrams = s.bigrams;
  options.numericalFeatures = s.numerical;
  options.cartesian = s.cartesian;
  options.minFrequency = s.minFrequency;
  // Set only on request, because an unset Cartesian minimum falls back to minFrequency, which the
  // case with minFrequency 3 relies on.
  if (s.minCartesianFrequency) options.minCartesianFrequency = *s.minCartesianFrequency;
  return FactorExtraction{std::nullopt, options, nullptr, std::move(header)};
}

std::vector<RecordNumber> passing(const std::optional<std::string>& feature, const Switches& switches,
                                  std::optional<TabularHeader> header = std::nullopt) {
  // The same switches serve for extraction and for the feature looked up, so a feature of a kind
  // that is switched off matches nothing.
  const support::StreamPtr<LineRecordView> shown =
      filterItemsByFeature(feature, extractionWith(switches, std::move(header)), recordStream(kRecords), kThreads);
  std::vector<RecordNumber> numbers;
  while (std::optional<LineRecordView> record = shown->next()) numbers.push_back(record->lineNumber);
  return numbers;
}

TEST(FeatureFilter, PassesTheItemsWithAFactorOfExactlyThatText) {
  using Numbers = std::vector<RecordNumber>;
  const Switches plain;
  Switches shapes;
  shapes.shapes = true;
  Switches bigrams;
  bigrams.bigrams = true;
  Switches numerical;
  numerical.numerical = true;
  Switches cartesian;
  cartesian.cartesian = true;
  Switches cartesianTwice = cartesian;
  cartesianTwice.minCartesianFrequency = 2;
  Switches cartesianByMinFrequency = cartesian;
  cartesianByMinFrequency.minFrequency = 3;
  // The feature is compared as exact text: letter case, a trailing space and the namespace all
  // count. Item 4 has a single input column, so in<2>:=#0 finds item 2 alone, whose second column
  // is empty. For pairs, the factors are counted over all four items: exp:cat and exp:the occur
  // twice each, which meets a minimum of 2 but not of 3, while exp:a occurs once and forms no pair
  // at 2.
  const struct {
    std::optional<std::string> feature;
    Switches switches;
    Numbers passing;
  } cases[] = {
      {std::nullopt, plain, {1, 2, 3, 4}},
      {std::nullopt, cartesian, {1, 2, 3, 4}},
      {"exp:cat", plain, {1, 3}},
      {"out:cat", plain, {1}},
      {"exp:Cat", plain, {}},
      {"exp:cat ", plain, {}},
      {"cat", plain, {}},
      {"in<1>:Berlin", plain, {2}},
      {"in<2>:Norway", plain, {3}},
      {"in<1>:Norway", plain, {}},
      {"in<2>:SHAPE:Aa+", plain, {}},
      {"in<2>:SHAPE:Aa+", shapes, {1, 3}},
      {"exp:the++cat", plain, {}},
      {"exp:the++cat", bigrams, {1}},
      {"out:=3.5", numerical, {3}},
      {"in<2>:=#0", numerical, {2}},
      {"exp:=#0", numerical, {4}},
      {"out:=3.5", plain, {}},
      {"exp:cat~~out:cat", plain, {}},
      {"exp:cat~~out:cat", cartesian, {1}},
      {"out:cat~~exp:cat", cartesian, {}},  // the lesser factor first
      {"exp:a~~exp:cat", cartesian, {3}},
      {"exp:a~~exp:cat", cartesianTwice, {}},   // exp:a occurs once
      {"exp:cat~~exp:the", cartesianTwice, {1}},  // each twice
      {"exp:cat~~exp:the", cartesianByMinFrequency, {}},
      {"exp:cat", cartesianTwice, {1, 3}},      // unary factors need no frequency
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passing(c.feature, c.switches), c.passing) << c.feature.value_or("(none)");
  }
  // With a header, columns are addressed by name instead of number.
  EXPECT_EQ(passing("in<city>:Oslo", plain, TabularHeader::fromNames({"city", "country"})), Numbers{3});
  EXPECT_EQ(passing("in<country>:France", plain, TabularHeader::fromNames({"city", "country"})), Numbers{1});
}

TEST(FeatureFilter, WithoutAFeatureTheStreamIsUntouchedAndWithCartesianEverythingIsReadFirst) {
  Switches cartesian;
  cartesian.cartesian = true;
  support::StreamPtr<LineRecordView> records = recordStream(kRecords);
  // Taken before the move, which leaves `records` empty; equal addresses then show that the very
  // same stream came back rather than a wrapper.
  support::Stream<LineRecordView>* const original = records.get();
  EXPECT_EQ(filterItemsByFeature(std::nullopt, extractionWith(cartesian), std::move(records), kThreads).get(),
            original);

  std::uint64_t pulled = 0;
  const support::StreamPtr<LineRecordView> shown = filterItemsByFeature(
      "exp:cat", extractionWith(cartesian),
      std::make_unique<CountingStream<LineRecordView>>(recordStream(kRecords), pulled), kThreads);
  EXPECT_EQ(shown->next()->lineNumber, 1u);
  // Checked right after the first item: all four records have been pulled although item 1 is
  // itself a match.
  EXPECT_EQ(pulled, 4u);
  // Item 3 must still show its own text, though the source was read to its end before item 1 came
  // out.
  EXPECT_EQ(shown->next()->input, "Oslo\tNorway");
  EXPECT_FALSE(shown->next());

  // With no records there is nothing to count, and the stream simply ends.
  EXPECT_FALSE(filterItemsByFeature("exp:cat", extractionWith(cartesian), recordStream({}), kThreads)->next());
}

// The records of a list, then a failure.
class FailingAfter final : public support::Stream<LineRecordView> {
 public:
  explicit FailingAfter(std::vector<LineRecord> records) : records_(std::move(records)) {}
  std::optional<LineRecordView> next() override {
    // Throws where an ordinary stream would return an empty optional. The position does not
    // advance, so a further call throws again.
    if (position_ == records_.size()) throw std::runtime_error("reading failed");
    // The view refers to the record kept in records_, which is not changed after construction.
    return viewOf(records_[position_++]);
  }

 private:
  std::vector<LineRecord> records_;
  std::size_t position_ = 0;
};

// What the filter hands out before it fails, and the failure.
std::pair<std::vector<RecordNumber>, std::string> outcome(support::Stream<LineRecordView>& shown) {
  // Declared outside the try block so that the items received before the failure survive it.
  std::vector<RecordNumber> numbers;
  try {
    while (std::optional<LineRecordView> record = shown.next()) numbers.push_back(record->lineNumber);
  } catch (const std::exception& e) {
    return {numbers, e.what()};
  }
  return {numbers, ""};
}

TEST(FeatureFilter, FailuresComeAfterTheItemsBeforeThemOrBeforeAnyWithCartesian) {
  References references;
  references.texts.emplace(1, "abc");
  std::vector<LineRecord> records;
  // Positions 0 to 1 of `abc` are `ab`, so every record matches the feature until one is changed
  // below.
  for (RecordNumber n = 1; n <= 5000; ++n) records.push_back({"x", "1 0-1", "", n, 0.0});  // "ab"
  records[4500].expected = "1 0-5";  // past the end of "abc"
  using Outcome = std::pair<std::vector<RecordNumber>, std::string>;
  for (const bool cartesian : {false, true}) {
    Switches switches;
    switches.cartesian = cartesian;
    FactorExtraction extraction = extractionWith(switches);
    // The extraction holds a plain pointer, so the references must outlive the streams; they are
    // declared before the loop for that.
    extraction.references = &references;
    const auto shown = filterItemsByFeature("exp:ab", extraction, std::make_unique<FailingAfter>(records), kThreads);
    const Outcome got = outcome(*shown);
    EXPECT_EQ(got.first.size(), cartesian ? 0u : 4500u);
    // The source itself would also fail, but after record 5000. The earlier failure in item order
    // is the one reported, in both modes, even with several threads at work.
    EXPECT_EQ(got.second,
              "Line 4501: the reference pointer `1 0-5` points past the end of reference 1, whose text has 3 "
              "characters");
    // Three good records and then a failing read: here the error comes from the source and not
    // from extraction.
    const auto failing = filterItemsByFeature(
        "exp:ab", extraction,
        std::make_unique<FailingAfter>(std::vector<LineRecord>(records.begin(), records.begin() + 3)), kThreads);
    EXPECT_EQ(outcome(*failing), (Outcome{cartesian ? std::vector<RecordNumber>{} : std::vector<RecordNumber>{1, 2, 3},
                                          "reading failed"}));
  }
}

TEST(FeatureFilter, PairsAreTestedByTheMainOutputsRecord) {
  // The second record of a pair is the main one. The first pair has `main` there and passes; the
  // second has it in the other record and must not.
  const std::vector<RecordPair> pairs = {
      {{"i", "e", "other", 1, 0.0}, {"i", "e", "main", 1, 1.0}},
      {{"j", "e", "main", 2, 0.0}, {"j", "e", "other", 2, 1.0}},
  };
  std::vector<std::size_t> order{0, 1};
  for (const bool cartesian : {false, true}) {
    Switches switches;
    switches.cartesian = cartesian;
    const auto shown = filterPairsByFeature(
        "out:main", extractionWith(switches),
        std::make_unique<ListStream<RecordPair, RecordPairView>>(pairs, order,
                                                                 [](const RecordPair& p) { return viewOf(p); }),
        kThreads);
    const std::optional<RecordPairView> first = shown->next();
    ASSERT_TRUE(first);
    // The pair comes through whole, with the record that did not match still in first place.
    EXPECT_EQ(first->first.output, "other");
    EXPECT_EQ(first->second.output, "main");
    EXPECT_FALSE(shown->next());
  }
}

}  // namespace
}  // namespace vantu
