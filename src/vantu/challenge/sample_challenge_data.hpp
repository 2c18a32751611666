#pragma once

// The fixed contents of the sample challenge that --init creates for a metric: a small
// toy task per metric family (planet masses for the regression metrics, Finnish-to-Maori
// translation for BLEU, marking numbers for the soft F-measures, ...). In every sample the
// input and expected texts of a test directory have the same number of lines and every
// text ends with a line feed.

#include <optional>
#include <string_view>
#include <vector>


namespace vantu {

struct Metric;

using ColumnNames = std::vector<std::string_view>;

struct SampleChallengeData {
  // Each line holds the expected output in its first field and then the input fields;
  // for the hashed language-model metrics a plain corpus, one sentence per line.
  std::string_view train;
  std::string_view devIn;
  std::string_view devExpected;
  std::string_view testIn;
  std::string_view testExpected;
  // The names of the input fields and of the output field, when the sample has them.
  std::optional<ColumnNames> inHeader;
  std::optional<ColumnNames> outHeader;

  friend bool operator==(const SampleChallengeData&, const SampleChallengeData&) = default;
};

// The sample of a metric, chosen by its kind alone (beta, bit count and matching
// specification play no part; Mean takes the sample of its inner metric). Nothing for a
// metric that has no sample its own readers could read (FLC-F).
std::optional<SampleChallengeData> sampleChallengeData(const Metric& metric);

// The expected text of the test set of the metric's sample; the metric must have one.
std::string_view testExpectedContents(const Metric& metric);

// The .gitignore of a new challenge; it ends with the submission's token file.
std::string_view gitignoreContents();

}  // namespace vantu
