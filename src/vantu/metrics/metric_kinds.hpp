#pragma once

// Metric kinds: a metric without the parameters that change neither its items nor its
// per-item step (the beta, the bit count), and the runtime tag of each kind. A tag fixes
// the expected-item, output-item and per-item value types of everything downstream:
// `KindTraits<Tag>` holds those types, the two item readers, the per-item step and the
// final step of one kind (one traits row per kind), and `visitKind` calls a generic
// lambda with the traits of a runtime tag.

#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vantu/metrics/final_calculation.hpp"
#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/matching_specification.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/numeric_helpers.hpp"
#include "vantu/metrics/per_item_steps.hpp"

namespace vantu {

// The kind and the runtime tag of every row of the metric table but Mean's. Only
// MultiLabel-F's carry a field: its matching specification, which changes its items.
#define VANTU_KIND_STRUCTS(Name, Parameters, ...) VANTU_KIND_STRUCTS_##Parameters(Name)
#define VANTU_KIND_STRUCTS_Plain(Name) VANTU_FIELDLESS_KIND_STRUCTS(Name)
#define VANTU_KIND_STRUCTS_Beta(Name) VANTU_FIELDLESS_KIND_STRUCTS(Name)
#define VANTU_KIND_STRUCTS_Bits(Name) VANTU_FIELDLESS_KIND_STRUCTS(Name)
#define VANTU_KIND_STRUCTS_InnerMetric(Name)
#define VANTU_FIELDLESS_KIND_STRUCTS(Name)                              \
  struct A##Name {                                                      \
    friend bool operator==(const A##Name&, const A##Name&) = default;   \
  };                                                                    \
  struct SA##Name {                                                     \
    friend bool operator==(const SA##Name&, const SA##Name&) = default; \
  };
#define VANTU_KIND_STRUCTS_BetaAndMatching(Name)                        \
  struct A##Name {                                                      \
    MatchingSpecification matchingSpecification;                        \
    friend bool operator==(const A##Name&, const A##Name&) = default;   \
  };                                                                    \
  struct SA##Name {                                                     \
    SMatchingSpecification matchingSpecification;                       \
    friend bool operator==(const SA##Name&, const SA##Name&) = default; \
  };
VANTU_METRIC_TABLE(VANTU_KIND_STRUCTS)
#undef VANTU_KIND_STRUCTS
#undef VANTU_KIND_STRUCTS_Plain
#undef VANTU_KIND_STRUCTS_Beta
#undef VANTU_KIND_STRUCTS_Bits
#undef VANTU_KIND_STRUCTS_InnerMetric
#undef VANTU_KIND_STRUCTS_BetaAndMatching
#undef VANTU_FIELDLESS_KIND_STRUCTS

#define VANTU_KIND_CASE(Name, Parameters, ...) VANTU_WITH_KIND_##Parameters(, A##Name)
#define VANTU_TAG_CASE(Name, Parameters, ...) VANTU_WITH_KIND_##Parameters(, SA##Name)

// The kind of a metric, in the order of the table.
using AMetric = std::variant<VANTU_TABLE_LIST(VANTU_METRIC_TABLE(VANTU_KIND_CASE))>;
// The runtime tag of a kind.
using SAMetric = std::variant<VANTU_TABLE_LIST(VANTU_METRIC_TABLE(VANTU_TAG_CASE))>;
#undef VANTU_KIND_CASE
#undef VANTU_TAG_CASE

// The three faces of a row: its metric struct, its kind and its runtime tag.
template <typename M>
struct KindOfMetricCase;
template <typename Kind>
struct TagOfKindCase;
template <typename Tag>
struct MetricOfTagCase;
#define VANTU_KIND_FACES(Name, Parameters, ...) VANTU_WITH_KIND_##Parameters(VANTU_KIND_FACES_OF(Name))
#define VANTU_KIND_FACES_OF(Name)       \
  template <>                           \
  struct KindOfMetricCase<Name> {       \
    using type = A##Name;               \
  };                                    \
  template <>                           \
  struct TagOfKindCase<A##Name> {       \
    using type = SA##Name;              \
  };                                    \
  template <>                           \
  struct MetricOfTagCase<SA##Name> {    \
    using type = Name;                  \
  };
VANTU_METRIC_TABLE(VANTU_KIND_FACES)
#undef VANTU_KIND_FACES
#undef VANTU_KIND_FACES_OF
template <typename M>
using KindOfMetric = typename KindOfMetricCase<M>::type;
template <typename Kind>
using TagOfKind = typename TagOfKindCase<Kind>::type;
template <typename Tag>
using MetricOfTag = typename MetricOfTagCase<Tag>::type;
template <typename M>
using TagOfMetric = TagOfKind<KindOfMetric<M>>;

// The position of a runtime tag in SAMetric (and of its row in the table).
template <typename Tag, std::size_t I = 0>
consteval std::size_t kindPositionOf() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, SAMetric>, Tag>) {
    return I;
  } else {
    return kindPositionOf<Tag, I + 1>();
  }
}
template <typename Tag>
inline constexpr std::size_t kindPosition = kindPositionOf<Tag>();

// The kind of any metric but Mean; Mean has none, and passing it is a program fault.
AMetric toHelper(const Metric& metric);
SAMetric toSingletonMetric(const AMetric& kind);

// ---- the traits of every kind ----

template <typename Tag>
struct KindTraits;

template <typename T, typename E, typename O, typename V>
struct KindTypes {
  using Tag = T;
  using Expected = E;
  using Output = O;
  using Value = V;
};

using NumberPair = std::pair<double, double>;
using TextPair = std::pair<std::string, std::string>;
using ClippingSpecs = std::vector<ClippingSpec>;
using Clippings = std::vector<Clipping>;
using LabeledClippings = std::vector<LabeledClipping>;
using TaggedEntities = std::vector<TaggedEntity>;
using Annotations = std::vector<Annotation>;
using ObtainedAnnotations = std::vector<ObtainedAnnotation>;
using WordsWithProbs = std::vector<WordWithProb>;

// The final step of a kind's traits for the metric, and whether there is one.
template <typename Traits>
using FinalStepOf =
    decltype(Traits::finalStep(std::declval<const MetricOfTag<typename Traits::Tag>&>()));
template <typename Traits>
concept HasFinalStep = !std::same_as<FinalStepOf<Traits>, NoFinalStep>;

// A final step consumes the kind's per-item values and gives the metric's value.
template <typename Traits>
consteval bool finalStepFitsValues() {
  if constexpr (HasFinalStep<Traits>) {
    return requires(FinalStepOf<Traits> step, const typename Traits::Value& value) {
      step.consume(value);
      { step.finish() } -> std::same_as<MetricValue>;
    };
  }
  return true;
}

// One traits row: the kind's item types, its readers (given the item's text as `text`),
// its step (given the items as `e` and `o`) and its final step (given the metric, of the
// struct of the kind's row, as `metric`).
#define VANTU_KIND_TRAITS(T, E, O, V, readExpected, readOutput, stepValue, finalStepValue)      \
  template <>                                                                                  \
  struct KindTraits<T> : KindTypes<T, E, O, V> {                                               \
    explicit KindTraits(const T& = T{}) {}                                                     \
    static ReadResult<E> parseExpected(std::string_view text) { return readExpected; }          \
    static ReadResult<O> parseOutput(std::string_view text) { return readOutput; }              \
    V step(const E& e, const O& o) const { return stepValue; }                                  \
    static auto finalStep([[maybe_unused]] const MetricOfTag<T>& metric) { return finalStepValue; } \
  };                                                                                           \
  static_assert(finalStepFitsValues<KindTraits<T>>(), "the final step does not take the kind's values");

VANTU_KIND_TRAITS(SARMSE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  squaredErrorOfPair({e, o}),
                  MeanFinalStep<rootOfMean>())
VANTU_KIND_TRAITS(SAMSE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  squaredErrorOfPair({e, o}),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SAPearson, double, double, NumberPair, parseNumberItem(text),
                  parseNumberItem(text), NumberPair(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SASpearman, double, double, NumberPair, parseNumberItem(text),
                  parseNumberItem(text), NumberPair(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SABLEU, std::string, std::string, BleuItemCounts, std::string(text),
                  std::string(text), bleuStatistics(e, o),
                  BleuFinalStep())
VANTU_KIND_TRAITS(SAGLEU, std::string, std::string, CountPair, std::string(text),
                  std::string(text), gleuStatistics(e, o),
                  RatioOfSumsFinalStep())
VANTU_KIND_TRAITS(SAWER, TokenList, TokenList, CountPair, parseTokens(text), parseTokens(text),
                  werItemCounts(e, o),
                  RatioOfSumsFinalStep())
VANTU_KIND_TRAITS(SACER, CharacterList, CharacterList, CountPair, parseCharacters(text),
                  parseCharacters(text), cerItemCounts(e, o),
                  RatioOfSumsFinalStep())
VANTU_KIND_TRAITS(SAAccuracy, std::string, std::string, double, trimWhiteSpace(text),
                  trimWhiteSpace(text), accuracyOfPair(e, o),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SAClippEU, ClippingSpecs, Clippings, CountTriple, parseClippingSpecsItem(text),
                  parseClippingsItem(text), clippEUStatistics(e, o),
                  FScoreOfSumsFinalStep<CountTriple>(2.0))
VANTU_KIND_TRAITS(SAFMeasure, bool, bool, CountTriple, parseZeroOneItem(text),
                  parseProbabilityItem(text), fMeasureItemCounts(e, o),
                  FScoreOfSumsFinalStep<CountTriple>(metric.beta))
VANTU_KIND_TRAITS(SAMacroFMeasure, ClassLabel, ClassLabel, ClassesInvolved,
                  parseExpectedClass(text), parsePredictedClass(text), getClassesInvolved(e, o),
                  MacroFFinalStep(metric.beta))
VANTU_KIND_TRAITS(SANMI, std::string, std::string, TextPair, std::string(text), std::string(text),
                  TextPair(e, o),
                  NmiFinalStep())
VANTU_KIND_TRAITS(SALogLossHashed, std::string, std::string, TextPair, trimWhiteSpace(text),
                  trimWhiteSpace(text), TextPair(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SACharMatch, std::string, std::string, TextPair, std::string(text),
                  std::string(text), TextPair(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SAMAP, FieldList, FieldList, double, parseTabFields(text), parseTabFields(text),
                  mapOfPair(e, o),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SALogLoss, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  logLossOfPair({e, o}),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SALikelihood, double, double, double, parseNumberItem(text),
                  parseNumberItem(text), logLossOfPair({e, o}),
                  MeanFinalStep<likelihoodOfMean>())
VANTU_KIND_TRAITS(SABIOF1, TaggedEntities, TaggedEntities, CountTriple, parseBioEntities(text),
                  parseBioEntities(text), bioEntityItemCounts(e, o),
                  FScoreOfSumsFinalStep<CountTriple>(1.0))
VANTU_KIND_TRAITS(SABIOF1Labels, TaggedEntities, TaggedEntities, CountTriple,
                  parseBioEntitiesWithoutValues(text), parseBioEntitiesWithoutValues(text),
                  bioEntityItemCounts(e, o),
                  FScoreOfSumsFinalStep<CountTriple>(1.0))
VANTU_KIND_TRAITS(SATokenAccuracy, TokenList, TokenList, TokenAccuracyCounts, parseTokens(text),
                  parseTokens(text),
                  e.size() == o.size() ? TokenAccuracyCounts(tokenAccuracyItemCounts(e, o))
                                       : TokenAccuracyCounts::mismatch(),
                  RatioOfSumsFinalStep())
VANTU_KIND_TRAITS(SASegmentAccuracy, Annotations, Annotations, double, parseSegmentsItem(text),
                  parseSegmentsItem(text), setOverlapRatio(e, o),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SALikelihoodHashed, std::string, std::string, TextPair, trimWhiteSpace(text),
                  trimWhiteSpace(text), TextPair(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SAMAE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  absoluteErrorOfPair({e, o}),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SASMAPE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  smapeOfPair({e, o}),
                  MeanFinalStep<percentOfMean>())
VANTU_KIND_TRAITS(SAMultiLabelLogLoss, TokenList, ProbList, double, parseTokens(text),
                  parseProbList(text), multiLabelLogLoss(e, o),
                  MeanFinalStep<meanItself>())
VANTU_KIND_TRAITS(SAMultiLabelLikelihood, TokenList, ProbList, double, parseTokens(text),
                  parseProbList(text), multiLabelLogLoss(e, o),
                  MeanFinalStep<likelihoodOfMean>())
VANTU_KIND_TRAITS(SASoftFMeasure, Annotations, ObtainedAnnotations, WeightedTriple,
                  parseAnnotationsItem(text), parseObtainedAnnotationsItem(text),
                  softFItemCounts(e, o),
                  FScoreOfSumsFinalStep<WeightedTriple>(metric.beta))
VANTU_KIND_TRAITS(SAProbabilisticMultiLabelFMeasure, TokenList, WordsWithProbs,
                  ProbabilisticMatchCounts, parseTokens(text), parseWordsWithProbs(text),
                  probabilisticMultiLabelCounts(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SAProbabilisticSoftFMeasure, Annotations, ObtainedAnnotations,
                  ProbabilisticMatchCounts, parseAnnotationsItem(text),
                  parseObtainedAnnotationsItem(text), probabilisticSoftCounts(e, o),
                  NoFinalStep())
VANTU_KIND_TRAITS(SASoft2DFMeasure, LabeledClippings, LabeledClippings, AreaTriple,
                  parseLabeledClippingsItem(text), parseLabeledClippingsItem(text),
                  soft2DItemCounts(e, o),
                  MeanOfItemFScoresFinalStep(metric.beta))
VANTU_KIND_TRAITS(SAFLCFMeasure, Annotations, ObtainedAnnotations, CoverageQuadruple,
                  parseAnnotationsItem(text), parseObtainedAnnotationsItem(text),
                  flcItemCounts(e, o),
                  CoverageFScoreFinalStep(metric.beta))

#undef VANTU_KIND_TRAITS

// Kinds whose per-item value can be taken from the texts of the two items as they stand,
// without building the items: their readers never fail and their step reads views.
// `LineValuing<Tag>::value(expected text, output text)` equals the step of the two items
// read from those texts.
template <typename Tag>
struct LineValuing;
template <>
struct LineValuing<SAAccuracy> {
  static double value(std::string_view expected, std::string_view output) {
    return accuracyOfPair(trimmedWhiteSpace(expected), trimmedWhiteSpace(output));
  }
};
template <>
struct LineValuing<SABLEU> {
  static BleuItemCounts value(std::string_view expected, std::string_view output) {
    return bleuStatistics(expected, output);
  }
};
template <>
struct LineValuing<SAGLEU> {
  static CountPair value(std::string_view expected, std::string_view output) {
    return gleuStatistics(expected, output);
  }
};
template <typename Tag>
concept HasLineValuing = requires(std::string_view text) {
  { LineValuing<Tag>::value(text, text) };
};

// MultiLabel-F's step matches labels under the specification of its tag, demoted once
// when the traits are built.
template <>
struct KindTraits<SAMultiLabelFMeasure> : KindTypes<SAMultiLabelFMeasure, TokenList, TokenList, WeightedTriple> {
  explicit KindTraits(const SAMultiLabelFMeasure& tag)
      : matchingSpecification(demoteMatchingSpecification(tag.matchingSpecification)) {}
  static ReadResult<TokenList> parseExpected(std::string_view text) { return parseTokens(text); }
  static ReadResult<TokenList> parseOutput(std::string_view text) { return parseTokens(text); }
  WeightedTriple step(const TokenList& e, const TokenList& o) const {
    return multiLabelItemCounts(matchingSpecification, e, o);
  }
  static auto finalStep(const MultiLabelFMeasure& metric) { return FScoreOfSumsFinalStep<WeightedTriple>(metric.beta); }
  MatchingSpecification matchingSpecification;
};
static_assert(finalStepFitsValues<KindTraits<SAMultiLabelFMeasure>>());

// Every kind of the table has its traits row.
template <typename Tag>
concept HasTraitsRow = requires { sizeof(KindTraits<Tag>); };
static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
  return (HasTraitsRow<std::variant_alternative_t<I, SAMetric>> && ...);
}(std::make_index_sequence<std::variant_size_v<SAMetric>>{}), "every row of the metric table with a kind needs a traits row");

// Calls f(KindTraits<T>(tag)) for the case T of the tag; every case must give f's result
// the same type.
template <typename F>
decltype(auto) visitKind(const SAMetric& tag, F&& f) {
  return std::visit(
      [&f](const auto& kindTag) -> decltype(auto) {
        using Tag = std::decay_t<decltype(kindTag)>;
        return f(KindTraits<Tag>(kindTag));
      },
      tag);
}

// The final step of the kind of `tag` for the metric, before any item.
template <typename Tag>
auto continueVantuCalculations(const Tag&, const MetricOfTag<Tag>& metric) {
  return KindTraits<Tag>::finalStep(metric);
}

// Whether the metric's kind has a final step (Mean has no kind, so none).
bool hasFinalStep(const Metric& metric);

// The kind's per-item step, (expected item, output item) to the per-item value.
template <typename Tag>
auto perItemStep(const Tag& tag) {
  return [traits = KindTraits<Tag>(tag)](const typename KindTraits<Tag>::Expected& e,
                                         const typename KindTraits<Tag>::Output& o) {
    return traits.step(e, o);
  };
}

}  // namespace vantu
