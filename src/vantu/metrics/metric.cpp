/*
 * Turns metric names into metrics and back, and answers simple questions about a metric from its
 * table row. Reading looks up the longest known name at the start of the text and passes the rest
 * to that name's reader, which takes a number, an inner metric or nothing; Mean and the matching
 * prefixes go back into readMetric for what follows them. Each reader returns the unread rest
 * along with the metric. showMetric writes the form that this reader accepts, so the two have to
 * change together.
 */
#include "vantu/metrics/metric.hpp"

#include <array>
#include <concepts>
#include <limits>
#include <type_traits>
#include <vector>

#include "support/number_text.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/number_readers.hpp"

namespace vantu {

namespace {

using support::Overloaded;

using MetricVariant = Metric::variant;
constexpr std::size_t kMetricCount = std::variant_size_v<MetricVariant>;

// Tests for a member, not for a kind of metric, so MultiLabelFMeasure satisfies it too. Code that
// must treat that metric differently has to test for it before this concept.
template <typename M>
concept HasBeta = requires(const M& m) {
  { m.beta } -> std::convertible_to<double>;
};
template <typename M>
concept HasBits = requires(const M& m) {
  { m.bits } -> std::convertible_to<std::uint32_t>;
};

template <typename M>
constexpr std::string_view kNameOf = kMetricFacts<M>.name;

// The names of the table, checked once: each one present and used by one metric only.
template <std::size_t... I>
consteval bool namesAreDistinct(std::index_sequence<I...>) {
  constexpr std::array<std::string_view, sizeof...(I)> names = {kNameOf<std::variant_alternative_t<I, MetricVariant>>...};
  for (std::size_t a = 0; a < names.size(); ++a) {
    if (names[a].empty()) return false;
    for (std::size_t b = a + 1; b < names.size(); ++b) {
      if (names[a] == names[b]) return false;
    }
  }
  return true;
}
// Uniqueness matters to readMetric: it replaces its candidate only by a strictly longer name, so
// the second of two equal names could not be read.
static_assert(namesAreDistinct(std::make_index_sequence<kMetricCount>{}),
              "every row of the metric table needs a name of its own");

// ---- printing ----

std::string showMultiLabelFMeasure(double beta, const MatchingSpecification& spec) {
  // Carries the same beta through each level, since it is printed once, after the last prefix.
  // CutLabel around FuzzyMatch prints "CutLabel/", then "Fuzzy/", then the metric's name and beta.
  // FuzzyMatch has no inner rule and continues with ExactMatch, the case that ends the recursion.
  const auto withPrefix = [beta](std::string_view prefix, const MatchingSpecification& inner) {
    return std::string(prefix) + showMultiLabelFMeasure(beta, inner);
  };
  return std::visit(Overloaded{
                        [&](const ExactMatch&) {
                          return std::string(kNameOf<MultiLabelFMeasure>) +
                                 support::showDouble(beta);
                        },
                        [&](const FuzzyMatch&) { return withPrefix("Fuzzy/", ExactMatch{}); },
                        [&](const CutLabel& s) { return withPrefix("CutLabel/", *s.inner); },
                        [&](const SmartMatch& s) { return withPrefix("Smart/", *s.inner); },
                        [&](const Harden& s) { return withPrefix("Harden/", *s.inner); },
                    },
                    spec);
}

// ---- reading ----

// A metric read at the start of a text and the unread rest of that text.
using Reading = std::optional<std::pair<Metric, std::string_view>>;

// Declared ahead because the readers below call it, while its own table holds pointers to those
// readers.
Reading readMetric(std::string_view text);

// A number as scanNumber reads it, but without a sign of its own.
std::optional<NumberSyntax> scanUnsignedNumber(std::string_view text) {
  // The callers have already removed one "-", so this check is what rejects a second sign, as in
  // "--5".
  if (text.empty() || !support::isAsciiDigit(text.front())) return std::nullopt;
  return scanNumber(text);
}

struct NumberReading {
  double value;
  std::string_view rest;
};

// The standard reading of a real number: an optional "-", then "Infinity", "NaN" or a
// decimal number; no blanks, no "+" before it, no other bases.
std::optional<NumberReading> readRealNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  const std::string_view magnitude = negative ? text.substr(1) : text;
  // The sign is applied by multiplication, which also keeps it on zero: "-0" reads as negative
  // zero.
  const double sign = negative ? -1.0 : 1.0;
  for (const auto& [word, value] :
       {std::pair{std::string_view("Infinity"), std::numeric_limits<double>::infinity()},
        std::pair{std::string_view("NaN"), std::numeric_limits<double>::quiet_NaN()}}) {
    if (magnitude.starts_with(word))
      return NumberReading{sign * value, magnitude.substr(word.size())};
  }
  const std::optional<NumberSyntax> syntax = scanUnsignedNumber(magnitude);
  if (!syntax) return std::nullopt;
  // The end position counts from the start of the magnitude, so the rest must be cut from that
  // view; cutting it from the whole text would be one character off after a "-".
  return NumberReading{sign * correctlyRoundedValue(*syntax, magnitude), magnitude.substr(syntax->end)};
}

struct BitsReading {
  std::uint32_t bits;
  std::string_view rest;
};

// The standard reading of an integer (an optional "-" and digits), reduced modulo 2^32.
// A number with a fraction or an exponent is no integer.
std::optional<BitsReading> readBitCount(std::string_view text) {
  const bool negative = text.starts_with('-');
  const std::string_view magnitude = negative ? text.substr(1) : text;
  const std::optional<NumberSyntax> syntax = scanUnsignedNumber(magnitude);
  // The reading fails as a whole instead of stopping at the integer part. For "12.5" readAfterName
  // then falls back to the default bit count and leaves all of "12.5" unread.
  if (!syntax || !syntax->fractionDigits.empty() || !syntax->exponentDigits.empty()) return std::nullopt;
  std::uint32_t bits = support::digitsModulo2To32(syntax->integerDigits);
  // Unsigned subtraction wraps modulo 2^32, so "-1" becomes 4294967295.
  if (negative) bits = 0u - bits;
  return BitsReading{bits, magnitude.substr(syntax->end)};
}

template <typename M>
Reading readAfterName(std::string_view rest) {
  if constexpr (std::is_same_v<M, Mean>) {
    Reading inner = readMetric(rest);
    if (!inner) return std::nullopt;
    return std::pair{Metric(Mean{std::move(inner->first)}), inner->second};
  } else if constexpr (HasBeta<M>) {
    const std::optional<NumberReading> beta = readRealNumber(rest);
    if (!beta) return std::nullopt;
    // For MultiLabelFMeasure only beta is given here; the matching rule keeps its default,
    // ExactMatch, until a prefix reader wraps it.
    return std::pair{Metric(M{beta->value}), beta->rest};
  } else if constexpr (HasBits<M>) {
    if (const std::optional<BitsReading> bits = readBitCount(rest)) {
      return std::pair{Metric(M{bits->bits}), bits->rest};
    }
    return std::pair{Metric(M{kDefaultHashedBits}), rest};
  } else {
    return std::pair{Metric(M{}), rest};
  }
}

// A matching prefix applies to the MultiLabel-F metric that follows it.
template <MatchingSpecification (*wrap)(const MatchingSpecification&)>
Reading readAfterMatchingPrefix(std::string_view rest) {
  // The rest is read first, so the prefix nearest the metric is applied first and the leftmost one
  // ends up outermost: "CutLabel/Smart/" gives CutLabel around SmartMatch, the order in which
  // showMultiLabelFMeasure prints them.
  Reading inner = readMetric(rest);
  if (!inner) return std::nullopt;
  const auto* multiLabel = std::get_if<MultiLabelFMeasure>(&inner->first);
  // Does not return, so the pointer is valid below. A Mean around MultiLabelFMeasure is rejected
  // as well, because only the metric directly after the prefix is looked at; the prefix belongs
  // inside the Mean.
  if (multiLabel == nullptr) matchingSpecNotApplicableError(inner->first);
  return std::pair{
      Metric(MultiLabelFMeasure{multiLabel->beta, wrap(multiLabel->matchingSpecification)}),
      inner->second};
}

// "Fuzzy/" replaces whatever specification follows it.
MatchingSpecification fuzzyOver(const MatchingSpecification&) { return FuzzyMatch{}; }
MatchingSpecification cutLabelOver(const MatchingSpecification& s) { return CutLabel{s}; }
MatchingSpecification smartOver(const MatchingSpecification& s) { return SmartMatch{s}; }
MatchingSpecification hardenOver(const MatchingSpecification& s) { return Harden{s}; }

struct NameEntry {
  std::string_view name;
  Reading (*readAfter)(std::string_view rest);
};

template <std::size_t... I>
constexpr auto metricNameEntries(std::index_sequence<I...>) {
  // The 4 must equal the number of prefix entries below. A larger number would leave an entry with
  // an empty name, which every text begins with, and a null reader.
  return std::array<NameEntry, sizeof...(I) + 4>{
      NameEntry{kNameOf<std::variant_alternative_t<I, MetricVariant>>,
                &readAfterName<std::variant_alternative_t<I, MetricVariant>>}...,
      NameEntry{"Fuzzy/", &readAfterMatchingPrefix<&fuzzyOver>},
      NameEntry{"CutLabel/", &readAfterMatchingPrefix<&cutLabelOver>},
      NameEntry{"Smart/", &readAfterMatchingPrefix<&smartOver>},
      NameEntry{"Harden/", &readAfterMatchingPrefix<&hardenOver>},
  };
}

constexpr auto kNameEntries = metricNameEntries(std::make_index_sequence<kMetricCount>{});

// Where one name begins another ("LogLoss" and "LogLossHashed", "F" and "FLC-F"), the
// longest name that the text begins with is read; the number or inner metric that must
// follow it is then required of that name alone.
Reading readMetric(std::string_view text) {
  const NameEntry* longest = nullptr;
  for (const NameEntry& entry : kNameEntries) {
    if (text.starts_with(entry.name) &&
        (longest == nullptr || entry.name.size() > longest->name.size())) {
      longest = &entry;
    }
  }
  if (longest == nullptr) return std::nullopt;
  // There is no second try with a shorter name: if this reader returns nullopt, so does the whole
  // reading.
  return longest->readAfter(text.substr(longest->name.size()));
}

// ---- per-metric facts ----


}  // namespace

// Returns a reference to the argument itself or to a metric held inside it, so the result must not
// outlive the argument.
const Metric& innermostMetric(const Metric& metric) {
  const Metric* current = &metric;
  while (const auto* mean = std::get_if<Mean>(current)) current = &mean->innerMetric.get();
  return *current;
}

const MetricFacts& metricFacts(const Metric& metric) {
  return std::visit([](const auto& m) -> const MetricFacts& { return kMetricFacts<std::decay_t<decltype(m)>>; },
                    metric);
}

// Mean is unwrapped first, because metricFacts would otherwise answer from Mean's own row.
MetricOrdering getMetricOrdering(const Metric& metric) { return metricFacts(innermostMetric(metric)).ordering; }

// Looks at the given metric without unwrapping it, so a Mean inside a Mean gives false. Reading
// does not consult this function: a Mean of another metric can still be read and printed.
bool meanIsDefinedFor(const Metric& inner) {
  return std::holds_alternative<WER>(inner) || std::holds_alternative<CER>(inner) ||
         std::holds_alternative<MultiLabelFMeasure>(inner);
}

bool isPreprocessable(const Metric& metric) { return metricFacts(innermostMetric(metric)).preprocessable; }

std::string showMetric(const Metric& metric) {
  return std::visit(
      [](const auto& m) -> std::string {
        using M = std::decay_t<decltype(m)>;
        const std::string_view name = kNameOf<M>;
        if constexpr (std::is_same_v<M, Mean>) {
          return std::string(name) + showMetric(*m.innerMetric);
        } else if constexpr (std::is_same_v<M, MultiLabelFMeasure>) {
          // Must stay ahead of the HasBeta branch, which would also accept this metric and print
          // it without its matching prefixes.
          return showMultiLabelFMeasure(m.beta, m.matchingSpecification);
        } else if constexpr (HasBeta<M>) {
          return std::string(name) + support::showDouble(m.beta);
        } else if constexpr (HasBits<M>) {
          // The default is left out: 10 bits print as the bare name, 12 bits as the name followed
          // by 12. readAfterName puts the default back when no number follows.
          return m.bits == kDefaultHashedBits ? std::string(name)
                                        : std::string(name) + std::to_string(m.bits);
        } else {
          return std::string(name);
        }
      },
      metric);
}

// The rest is copied into a string, so the result does not depend on the storage of the text. A
// non-empty rest is not an error here; the caller has to check it if the whole text should be a
// metric.
std::optional<std::pair<Metric, std::string>> readsMetric(std::string_view text) {
  Reading reading = readMetric(text);
  if (!reading) return std::nullopt;
  return std::pair{std::move(reading->first), std::string(reading->second)};
}

void matchingSpecNotApplicableError(const Metric& metric) {
  throw MatchingSpecNotApplicable("Matching specification cannot be applied to the " +
                                  showMetric(metric) + " metric");
}

}  // namespace vantu
