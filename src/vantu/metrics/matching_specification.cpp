/*
 * Scores an obtained label against an expected one under a nested matching rule, and converts such
 * rules to and from their runtime mirror. The UTF-8 overload of the scorer decodes once; the
 * recursion then works on code points, peeling one wrapper per call until it reaches exact or
 * fuzzy comparison. equalityKeyCuts walks the same nesting without labels and tells when comparing
 * the keys from cutLabelKey gives the same answer as scoring.
 */
#include "vantu/metrics/matching_specification.hpp"

#include <cmath>
#include <span>

#include "support/levenshtein.hpp"
#include "support/overloaded.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

using support::Overloaded;

// The bound is inclusive: one edit in an obtained label of 5 characters scores 1 - 1/5 = 0.8 and
// becomes 1.0, while one edit in 4 characters scores 0.75 and becomes 0.0.
constexpr double kHardenThreshold = 0.8;

// Returns a view into the same characters, so their storage must outlive the result. Only the
// first "=" counts: "a=b=c" gives "b=c" and "a=" gives an empty label.
std::u32string_view cutAfterEqualsCodePoints(std::u32string_view label) {
  const std::size_t equals = label.find(U'=');
  return equals == std::u32string_view::npos ? label : label.substr(equals + 1);
}

bool containsLetterCodePoints(std::u32string_view label) {
  for (const char32_t c : label) {
    if (support::isLetter(c)) return true;
  }
  return false;
}

double exactMatchScore(std::u32string_view expected, std::u32string_view obtained) {
  return expected == obtained ? 1.0 : 0.0;
}

// 1 − distance / length of the obtained label, clamped at 0. An empty obtained label
// (whose quotient would be infinite, or undefined when both are empty) scores 0.
double fuzzyMatchScore(std::u32string_view expected, std::u32string_view obtained) {
  if (obtained.empty()) return 0.0;
  const std::size_t distance =
      support::levenshtein<char32_t>(std::span<const char32_t>(expected.data(), expected.size()),
                                     std::span<const char32_t>(obtained.data(), obtained.size()));
  // Dividing by the obtained length makes the score depend on which label is which: expected
  // "abcd" and obtained "ab" give 1 - 2/2 = 0, the other way round 1 - 2/4 = 0.5.
  const double score = 1.0 - static_cast<double>(distance) / static_cast<double>(obtained.size());
  return score >= 0.0 ? score : 0.0;
}

}  // namespace

double labelMatchScore(const MatchingSpecification& spec, std::u32string_view expected,
                       std::u32string_view obtained) {
  return std::visit(
      Overloaded{
          [&](const ExactMatch&) { return exactMatchScore(expected, obtained); },
          [&](const FuzzyMatch&) { return fuzzyMatchScore(expected, obtained); },
          [&](const CutLabel& cut) {
            return labelMatchScore(*cut.inner, cutAfterEqualsCodePoints(expected),
                                   cutAfterEqualsCodePoints(obtained));
          },
          [&](const SmartMatch& smart) {
            // Only the obtained label is tested, as it stands at this depth of nesting. For
            // "n=12", a cut outside this wrapper leaves "12", which is matched exactly; a cut
            // inside it comes too late to hide the letter "n".
            return containsLetterCodePoints(obtained)
                       ? labelMatchScore(*smart.inner, expected, obtained)
                       : exactMatchScore(expected, obtained);
          },
          [&](const Harden& harden) {
            return labelMatchScore(*harden.inner, expected, obtained) >= kHardenThreshold ? 1.0
                                                                                          : 0.0;
          },
      },
      spec);
}

std::optional<std::size_t> equalityKeyCuts(const MatchingSpecification& spec) {
  return std::visit(Overloaded{
                        [](const ExactMatch&) -> std::optional<std::size_t> { return 0; },
                        [](const FuzzyMatch&) -> std::optional<std::size_t> { return std::nullopt; },
                        [](const CutLabel& cut) -> std::optional<std::size_t> {
                          const std::optional<std::size_t> inner = equalityKeyCuts(*cut.inner);
                          // No inner key means no key here either. Two cuts around ExactMatch give
                          // 0 + 1 + 1 = 2.
                          return inner ? std::optional<std::size_t>(*inner + 1) : std::nullopt;
                        },
                        [](const SmartMatch& smart) -> std::optional<std::size_t> {
                          // Labels without a letter are matched exactly: the same key only
                          // when the inner one is the label itself.
                          const std::optional<std::size_t> inner = equalityKeyCuts(*smart.inner);
                          // An empty optional does not equal 0, so a missing key and a cut key
                          // both end as nullopt. With one inner cut, "x=a" would be compared by
                          // "a" but "1=2" by the whole label.
                          return inner == std::size_t{0} ? inner : std::nullopt;
                        },
                        [](const Harden& harden) { return equalityKeyCuts(*harden.inner); },
                    },
                    spec);
}

std::u32string_view cutLabelKey(std::u32string_view label, std::size_t cuts) {
  // Uses the same cut as the scorer, which keeps keys and scores in agreement. Rounds after the
  // last "=" change nothing: "a=b" cut twice is still "b".
  for (std::size_t i = 0; i < cuts; ++i) label = cutAfterEqualsCodePoints(label);
  return label;
}

double labelMatchScore(const MatchingSpecification& spec, std::string_view expected,
                       std::string_view obtained) {
  // The decoded texts are temporaries that live until this call is finished, which is enough
  // because only a number is returned.
  return labelMatchScore(spec, support::decodeUtf8Lenient(expected),
                         support::decodeUtf8Lenient(obtained));
}

std::string cutAfterEquals(std::string_view label) {
  // "=" is one byte that never occurs inside a multi-byte UTF-8 sequence.
  const std::size_t equals = label.find('=');
  return std::string(equals == std::string_view::npos ? label : label.substr(equals + 1));
}

bool containsLetter(std::string_view label) {
  return containsLetterCodePoints(support::decodeUtf8Lenient(label));
}

// Recurses into the inner rule and wraps the result in the matching S type. The visitor here and
// the one in demoteMatchingSpecification have no catch-all case, so a new kind of matching does
// not compile until both handle it.
SMatchingSpecification promoteMatchingSpecification(const MatchingSpecification& spec) {
  return std::visit(Overloaded{
                        [](const ExactMatch&) -> SMatchingSpecification { return SExactMatch{}; },
                        [](const FuzzyMatch&) -> SMatchingSpecification { return SFuzzyMatch{}; },
                        [](const CutLabel& s) -> SMatchingSpecification {
                          return SCutLabel{promoteMatchingSpecification(*s.inner)};
                        },
                        [](const SmartMatch& s) -> SMatchingSpecification {
                          return SSmartMatch{promoteMatchingSpecification(*s.inner)};
                        },
                        [](const Harden& s) -> SMatchingSpecification {
                          return SHarden{promoteMatchingSpecification(*s.inner)};
                        },
                    },
                    spec);
}

MatchingSpecification demoteMatchingSpecification(const SMatchingSpecification& spec) {
  return std::visit(Overloaded{
                        [](const SExactMatch&) -> MatchingSpecification { return ExactMatch{}; },
                        [](const SFuzzyMatch&) -> MatchingSpecification { return FuzzyMatch{}; },
                        [](const SCutLabel& s) -> MatchingSpecification {
                          return CutLabel{demoteMatchingSpecification(*s.inner)};
                        },
                        [](const SSmartMatch& s) -> MatchingSpecification {
                          return SmartMatch{demoteMatchingSpecification(*s.inner)};
                        },
                        [](const SHarden& s) -> MatchingSpecification {
                          return Harden{demoteMatchingSpecification(*s.inner)};
                        },
                    },
                    spec);
}

}  // namespace vantu
