/*
 * Compares the expected and output values of one item and returns either a score or a small tuple
 * of counts. In the F-like tuples the matched amount comes first, then the size of the expected
 * side, then that of the output side; the error-rate pairs hold a distance and the expected
 * length. Most steps adapt their arguments to a shared algorithm such as bestMatchingWeight,
 * editDistanceWithLength or probabilisticMatchCounts. The line functions near the end turn such
 * counts of a single item into a finished score.
 */
#include "vantu/metrics/per_item_steps.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "data/statistics/edit_distance.hpp"
#include "support/utf8.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

std::int64_t countOf(std::size_t size) { return static_cast<std::int64_t>(size); }

bool equalTexts(const std::string& a, const std::string& b) { return a == b; }

// Shared by the direct token count and by TokenAccuracyCounts, so both report a length mismatch
// with the same exception.
[[noreturn]] void wrongNumberOfTokens() {
  throw VantuException(failure::OtherException{std::string(kWrongNumberOfTokens)});
}

// Whether the output token is one of the ";"-separated alternatives of the expected
// token (empty alternatives included).
bool matchesAlternative(const std::string& expected, const std::string& output) {
  // "N;V" offers "N" and "V", and "N;" offers "N" and the empty text. After a final semicolon
  // `start` equals the size, which substr accepts.
  std::size_t start = 0;
  while (true) {
    const std::size_t semicolon = expected.find(';', start);
    const std::size_t end = semicolon == std::string::npos ? expected.size() : semicolon;
    if (std::string_view(expected).substr(start, end - start) == output) return true;
    if (semicolon == std::string::npos) return false;
    start = semicolon + 1;
  }
}

std::vector<std::u32string> decodedLabels(const TokenList& labels) {
  std::vector<std::u32string> decoded;
  decoded.reserve(labels.size());
  for (const std::string& label : labels) decoded.push_back(support::decodeUtf8Lenient(label));
  return decoded;
}

// Obtained annotations cover one another as their bare annotations do.
struct ObtainedAnnotationCoverable {
  using Item = ObtainedAnnotation;
  double coveredScore(const ObtainedAnnotation& a, const ObtainedAnnotation& b) const {
    // The vantu:: qualifier is required: the member of the same name hides the free function, so
    // an unqualified call would look only at the member.
    return vantu::coveredScore(a.annotation, b.annotation);
  }
  bool notOverlapping(const ObtainedAnnotation& a, const ObtainedAnnotation& b) const {
    return vantu::notOverlapping(a.annotation, b.annotation);
  }
};

}  // namespace

// An empty counts_ stands for a token number mismatch, and the exception is raised only when the
// counts are read.
const CountPair& TokenAccuracyCounts::counts() const {
  if (!counts_) wrongNumberOfTokens();
  return *counts_;
}

double smapeOfPair(std::pair<double, double> pair) {
  const double denominator = std::fabs(pair.first) + std::fabs(pair.second);
  // The sum of absolute values is 0 only when both numbers are 0, which counts as no error instead
  // of 0 / 0. The pair (3, 1) gives 2 / 4 = 0.5.
  if (denominator == 0.0) return 0.0;
  return std::fabs(pair.first - pair.second) / denominator;
}

// Tries three readings of the output in turn: a word distribution, a probability for a "0" or "1"
// class, and plain text. An output that parses as a distribution is decided there and never
// reaches the other two.
double accuracyOfPair(std::string_view expected, std::string_view output) {
  // A word distribution holds a colon; a label without one (the usual case) is no such.
  if (std::find(output.begin(), output.end(), ':') != output.end()) {
    // The outer optional tells whether the output is a distribution at all; the inner one may lack
    // a best word, which scores 0.
    if (auto best = bestWordOfDistribution(output)) return best->has_value() && **best == expected ? 1.0 : 0.0;
  }
  if (expected == "1" || expected == "0") {
    if (std::optional<float> x = readSinglePrecisionNumber(output)) {
      // The boundary 0.5 belongs to class "1" alone, so "0.5" is right for "1" and wrong for "0".
      // A number outside 0 to 1, such as "1.2", falls through to the text comparison.
      const bool inRange = expected == "1" ? (*x >= 0.5f && *x <= 1.0f) : (*x >= 0.0f && *x < 0.5f);
      if (inRange) return 1.0;
    }
  }
  return output == expected ? 1.0 : 0.0;
}

// The fields are matched, expected positive and output positive. The references point to static
// objects and so stay valid for the rest of the program.
const CountTriple& fMeasureItemCounts(bool expected, bool output) {
  static const CountTriple truePositive{1, 1, 1};
  static const CountTriple falseNegative{0, 1, 0};
  static const CountTriple falsePositive{0, 0, 1};
  static const CountTriple trueNegative{0, 0, 0};
  if (expected) return output ? truePositive : falseNegative;
  return output ? falsePositive : trueNegative;
}

// Equal labels "A" and "A" give A in all three places, while "A" and "B" give no match, A and B.
// An absent label on either side never counts as a match, even when both are absent.
ClassesInvolved getClassesInvolved(const ClassLabel& expected, const ClassLabel& output) {
  if (expected && output && *expected == *output) return {expected, expected, expected};
  return {std::nullopt, expected, output};
}

// Returns the matches and the number of tokens that count. Expected tokens "*", "N;V", "D" against
// "X", "V", "N" give {1, 2}: the star position is left out of both numbers.
CountPair tokenAccuracyItemCounts(const TokenList& expected, const TokenList& output) {
  if (expected.size() != output.size()) wrongNumberOfTokens();
  CountPair counts{0, 0};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == "*") continue;
    ++counts.second;
    if (matchesAlternative(expected[i], output[i])) ++counts.first;
  }
  return counts;
}

// Equality of whole entities decides a match, and bioStartsAfter gives orderedMatchCount the order
// it works by. Unmatched entities still count in the sizes of their own side.
CountTriple bioEntityItemCounts(const std::vector<TaggedEntity>& expected,
                                const std::vector<TaggedEntity>& output) {
  const auto equal = [](const TaggedEntity& a, const TaggedEntity& b) { return a == b; };
  const std::size_t matched = orderedMatchCount(equal, bioStartsAfter, expected, output);
  return {countOf(matched), countOf(expected.size()), countOf(output.size())};
}

namespace {

// The keys of the labels, views into `labels`.
std::vector<std::u32string_view> labelKeys(const std::vector<std::u32string>& labels, std::size_t cuts) {
  std::vector<std::u32string_view> keys;
  keys.reserve(labels.size());
  // The loop variable must stay a reference: the key is a view into the label, and a copy would
  // die at the end of each pass.
  for (const std::u32string& label : labels) keys.push_back(cutLabelKey(label, cuts));
  return keys;
}

// The greatest total match score of a one-to-one pairing of the labels. With scores of 0
// or 1 by the equality of a key it is the number of keys both lists have (O(n log n));
// otherwise the optimal assignment finds it.
double bestLabelMatchingWeight(const MatchingSpecification& specification, const TokenList& expected,
                               const TokenList& output) {
  // The decoded labels are named locals because the keys below are views into them and must not
  // outlive them.
  const std::vector<std::u32string> expectedLabels = decodedLabels(expected);
  const std::vector<std::u32string> outputLabels = decodedLabels(output);
  if (const std::optional<std::size_t> cuts = equalityKeyCuts(specification)) {
    std::vector<std::u32string_view> expectedKeys = labelKeys(expectedLabels, *cuts);
    std::vector<std::u32string_view> outputKeys = labelKeys(outputLabels, *cuts);
    // Repeated keys pair off one to one: a, a, b against a, b, b gives 2.
    return static_cast<double>(multisetIntersectionSize(expectedKeys, outputKeys));
  }
  const auto weight = [&specification](const std::u32string& e, const std::u32string& o) {
    return labelMatchScore(specification, e, o);
  };
  return bestMatchingWeight(weight, expectedLabels, outputLabels);
}

}  // namespace

// The first field is a double because a match score need not be whole; the other two are the
// numbers of labels, repeated ones included.
WeightedTriple multiLabelItemCounts(const MatchingSpecification& specification,
                                    const TokenList& expected, const TokenList& output) {
  return {bestLabelMatchingWeight(specification, expected, output), countOf(expected.size()),
          countOf(output.size())};
}

WeightedTriple softFItemCounts(const std::vector<Annotation>& expected,
                               const std::vector<ObtainedAnnotation>& output) {
  return {bestMatchingWeight(obtainedAnnotationMatchScore, expected, output),
          countOf(expected.size()), countOf(output.size())};
}

// Measures areas where the neighbouring steps count items: the shared area, then the total of each
// side.
AreaTriple soft2DItemCounts(const std::vector<LabeledClipping>& expected,
                            const std::vector<LabeledClipping>& output) {
  return {intersectionArea(expected, output), totalClippingArea(expected), totalClippingArea(output)};
}

CoverageQuadruple flcItemCounts(const std::vector<Annotation>& expected,
                                const std::vector<ObtainedAnnotation>& output) {
  // When output annotations overlap one another, both covered scores are 0, but the sizes are
  // still returned, so the item keeps its weight in totals built from them.
  if (!allPairsDisjoint(ObtainedAnnotationCoverable{}, output)) {
    return {0.0, 0.0, countOf(expected.size()), countOf(output.size())};
  }
  // The second call takes the lists in swapped order, because there the output annotations are the
  // ones being covered.
  return {expectedCoveredScore(expected, output), obtainedCoveredScore(output, expected),
          countOf(expected.size()), countOf(output.size())};
}

CountPair werItemCounts(const TokenList& expected, const TokenList& output) {
  const EditDistanceWithLength result = editDistanceWithLength(std::span<const std::string>(expected),
                                                               std::span<const std::string>(output));
  return {result.distance, result.expectedLength};
}

// Works like werItemCounts, but on the code points of the texts instead of whole tokens.
CountPair cerItemCounts(const CharacterList& expected, const CharacterList& output) {
  const EditDistanceWithLength result =
      editDistanceWithLength(std::u32string_view(expected), std::u32string_view(output));
  return {result.distance, result.expectedLength};
}

// Scores one line by itself, passing the same matched weight and sizes as multiLabelItemCounts to
// fBetaFromCounts.
double lineMultiLabelFMeasure(double beta, const MatchingSpecification& specification,
                              const std::vector<std::string>& expected,
                              const std::vector<std::string>& output) {
  // The matching is needed only when both sides have labels; otherwise w is 0.
  const double matched =
      expected.empty() || output.empty() ? 0.0 : std::get<0>(multiLabelItemCounts(specification, expected, output));
  return fBetaFromCounts(beta, matched, static_cast<std::int64_t>(expected.size()),
                         static_cast<std::int64_t>(output.size()));
}

// An empty expected side gives 1.0 whatever the distance, even when the output is empty too. The
// rate is not capped: a distance of 6 over a length of 4 gives 1.5.
double lineErrorRate(std::int64_t distance, std::int64_t expectedLength) {
  if (expectedLength == 0) return 1.0;
  return static_cast<double>(distance) / static_cast<double>(expectedLength);
}

BleuItemCounts bleuStatistics(std::string_view expected, std::string_view output) {
  return bleuItemCounts(expected, output);
}

CountPair gleuStatistics(std::string_view expected, std::string_view output) {
  const GleuItemCounts counts = gleuItemCounts(expected, output);
  return {counts[0], counts[1]};
}

CountTriple clippEUStatistics(const std::vector<ClippingSpec>& expected,
                              const std::vector<Clipping>& output) {
  const ClippEUCounts counts = clippEUItemCounts(expected, output);
  return {counts.matched, counts.expectedCount, counts.obtainedCount};
}

// Fields match only when their texts are equal byte for byte.
double mapOfPair(const FieldList& expected, const FieldList& output) {
  return averagePrecision(equalTexts, expected, output);
}

// Shares probabilisticMatchCounts with probabilisticSoftCounts; the two differ in their item types
// and in the operations object passed first.
ProbabilisticMatchCounts probabilisticMultiLabelCounts(const TokenList& expected,
                                                       const std::vector<WordWithProb>& output) {
  return probabilisticMatchCounts(kWordWithProbOps, expected, output);
}

ProbabilisticMatchCounts probabilisticSoftCounts(const std::vector<Annotation>& expected,
                                                 const std::vector<ObtainedAnnotation>& output) {
  return probabilisticMatchCounts(ObtainedAnnotationEntity{}, expected, output);
}

}  // namespace vantu
