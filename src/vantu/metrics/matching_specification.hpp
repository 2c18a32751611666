#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vantu/indirect.hpp"

namespace vantu {

// How an obtained label is matched against an expected one by MultiLabel-F.
struct MatchingSpecification;

// 1.0 when the labels are the same characters, else 0.0.
struct ExactMatch {
  friend bool operator==(const ExactMatch&, const ExactMatch&) = default;
};
// 1.0 minus the edit distance divided by the length of the obtained label, at least 0.0.
struct FuzzyMatch {
  friend bool operator==(const FuzzyMatch&, const FuzzyMatch&) = default;
};
// The inner score of both labels cut after their first "=".
struct CutLabel {
  Indirect<MatchingSpecification> inner;
  friend bool operator==(const CutLabel&, const CutLabel&) = default;
};
// The inner score when the obtained label holds a letter, else the exact-match score.
struct SmartMatch {
  Indirect<MatchingSpecification> inner;
  friend bool operator==(const SmartMatch&, const SmartMatch&) = default;
};
// 1.0 when the inner score is at least 0.8, else 0.0.
struct Harden {
  Indirect<MatchingSpecification> inner;
  friend bool operator==(const Harden&, const Harden&) = default;
};

struct MatchingSpecification : std::variant<ExactMatch, FuzzyMatch, CutLabel, SmartMatch, Harden> {
  using variant::variant;
};

// The score of an (expected, obtained) pair of labels, in [0.0, 1.0]. Labels are
// UTF-8 texts (decoded leniently) and are compared, measured and edited by code point.
double labelMatchScore(const MatchingSpecification& spec, std::string_view expected,
                       std::string_view obtained);
double labelMatchScore(const MatchingSpecification& spec, std::u32string_view expected,
                       std::u32string_view obtained);

// For a specification whose every score is 1.0 or 0.0 by whether one key of the two
// labels is equal: how many times that key cuts the label after its first "=" (0 for
// exact matching; CutLabel adds one; SmartMatch of a key without cuts and Harden keep
// the key of their inner specification). Nothing when a score can lie in between
// (fuzzy matching) or depends on more than one key.
std::optional<std::size_t> equalityKeyCuts(const MatchingSpecification& spec);

// The label cut `cuts` times after its first "=".
std::u32string_view cutLabelKey(std::u32string_view label, std::size_t cuts);

// The characters after the first "=" of the label, or the whole label without one.
std::string cutAfterEquals(std::string_view label);

// True when the label holds a character of category Lu, Ll, Lt, Lm or Lo.
bool containsLetter(std::string_view label);

// The mirror of MatchingSpecification carried by the runtime tag of the MultiLabel-F kind.
struct SMatchingSpecification;

struct SExactMatch {
  friend bool operator==(const SExactMatch&, const SExactMatch&) = default;
};
struct SFuzzyMatch {
  friend bool operator==(const SFuzzyMatch&, const SFuzzyMatch&) = default;
};
struct SCutLabel {
  Indirect<SMatchingSpecification> inner;
  friend bool operator==(const SCutLabel&, const SCutLabel&) = default;
};
struct SSmartMatch {
  Indirect<SMatchingSpecification> inner;
  friend bool operator==(const SSmartMatch&, const SSmartMatch&) = default;
};
struct SHarden {
  Indirect<SMatchingSpecification> inner;
  friend bool operator==(const SHarden&, const SHarden&) = default;
};

struct SMatchingSpecification
    : std::variant<SExactMatch, SFuzzyMatch, SCutLabel, SSmartMatch, SHarden> {
  using variant::variant;
};

// Exact inverses of each other, at every depth of nesting.
SMatchingSpecification promoteMatchingSpecification(const MatchingSpecification& spec);
MatchingSpecification demoteMatchingSpecification(const SMatchingSpecification& spec);

}  // namespace vantu
