#pragma once

// Metric kinds: a metric without the parameters that change neither its items nor its
// per-item step (the beta, the bit count), and the runtime tag of each kind. A tag fixes
// the expected-item, output-item and per-item value types of everything downstream:
// `KindTraits<Tag>` holds those types, the two item readers and the per-item step of one
// kind, and `visitKind` calls a generic lambda with the traits of a runtime tag.

#include <string_view>
#include <utility>
#include <variant>

#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/matching_specification.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/numeric_helpers.hpp"
#include "vantu/metrics/per_item_steps.hpp"

namespace vantu {

// The 32 kinds without a field, in the order of Metric (MultiLabel-F, position 25, stands
// apart because it keeps its matching specification).
#define VANTU_FIELDLESS_KINDS(X)                                                            \
  X(RMSE) X(MSE) X(Pearson) X(Spearman) X(BLEU) X(GLEU) X(WER) X(CER) X(Accuracy) X(ClippEU) \
  X(FMeasure) X(MacroFMeasure) X(NMI) X(LogLossHashed) X(CharMatch) X(MAP) X(LogLoss)        \
  X(Likelihood) X(BIOF1) X(BIOF1Labels) X(TokenAccuracy) X(SegmentAccuracy)                 \
  X(LikelihoodHashed) X(MAE) X(SMAPE) X(MultiLabelLogLoss) X(MultiLabelLikelihood)          \
  X(SoftFMeasure) X(ProbabilisticMultiLabelFMeasure) X(ProbabilisticSoftFMeasure)            \
  X(Soft2DFMeasure) X(FLCFMeasure)

#define VANTU_DECLARE_KIND(Name)                                    \
  struct A##Name {                                                  \
    friend bool operator==(const A##Name&, const A##Name&) = default; \
  };                                                                \
  struct SA##Name {                                                 \
    friend bool operator==(const SA##Name&, const SA##Name&) = default; \
  };
VANTU_FIELDLESS_KINDS(VANTU_DECLARE_KIND)
#undef VANTU_DECLARE_KIND

struct AMultiLabelFMeasure {
  MatchingSpecification matchingSpecification;
  friend bool operator==(const AMultiLabelFMeasure&, const AMultiLabelFMeasure&) = default;
};
struct SAMultiLabelFMeasure {
  SMatchingSpecification matchingSpecification;
  friend bool operator==(const SAMultiLabelFMeasure&, const SAMultiLabelFMeasure&) = default;
};

// The kind of a metric: position k is the kind of the Metric case at position k.
using AMetric =
    std::variant<ARMSE, AMSE, APearson, ASpearman, ABLEU, AGLEU, AWER, ACER, AAccuracy, AClippEU,
                 AFMeasure, AMacroFMeasure, ANMI, ALogLossHashed, ACharMatch, AMAP, ALogLoss,
                 ALikelihood, ABIOF1, ABIOF1Labels, ATokenAccuracy, ASegmentAccuracy,
                 ALikelihoodHashed, AMAE, ASMAPE, AMultiLabelFMeasure, AMultiLabelLogLoss,
                 AMultiLabelLikelihood, ASoftFMeasure, AProbabilisticMultiLabelFMeasure,
                 AProbabilisticSoftFMeasure, ASoft2DFMeasure, AFLCFMeasure>;

// The runtime tag of a kind, at the same position.
using SAMetric =
    std::variant<SARMSE, SAMSE, SAPearson, SASpearman, SABLEU, SAGLEU, SAWER, SACER, SAAccuracy,
                 SAClippEU, SAFMeasure, SAMacroFMeasure, SANMI, SALogLossHashed, SACharMatch, SAMAP,
                 SALogLoss, SALikelihood, SABIOF1, SABIOF1Labels, SATokenAccuracy,
                 SASegmentAccuracy, SALikelihoodHashed, SAMAE, SASMAPE, SAMultiLabelFMeasure,
                 SAMultiLabelLogLoss, SAMultiLabelLikelihood, SASoftFMeasure,
                 SAProbabilisticMultiLabelFMeasure, SAProbabilisticSoftFMeasure, SASoft2DFMeasure,
                 SAFLCFMeasure>;

static_assert(std::variant_size_v<AMetric> == 33 && std::variant_size_v<SAMetric> == 33);

// The kind of any metric but Mean; Mean has none, and passing it is a program fault
// (std::logic_error).
AMetric toHelper(const Metric& metric);
SAMetric toSingletonMetric(const AMetric& kind);

// ---- the traits of every kind ----

template <typename Tag>
struct KindTraits;

template <typename E, typename O, typename V>
struct KindTypes {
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

// One traits struct: the item types, the readers (given the item's text as `text`) and
// the step (given the items as `e` and `o`).
#define VANTU_KIND_TRAITS(Tag, E, O, V, readExpected, readOutput, stepValue)     \
  template <>                                                                    \
  struct KindTraits<Tag> : KindTypes<E, O, V> {                                  \
    explicit KindTraits(const Tag& = Tag{}) {}                                   \
    static ReadResult<E> parseExpected(std::string_view text) { return readExpected; } \
    static ReadResult<O> parseOutput(std::string_view text) { return readOutput; } \
    V step(const E& e, const O& o) const { return stepValue; }                   \
  };

VANTU_KIND_TRAITS(SARMSE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  squaredErrorOfPair({e, o}))
VANTU_KIND_TRAITS(SAMSE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  squaredErrorOfPair({e, o}))
VANTU_KIND_TRAITS(SAPearson, double, double, NumberPair, parseNumberItem(text),
                  parseNumberItem(text), NumberPair(e, o))
VANTU_KIND_TRAITS(SASpearman, double, double, NumberPair, parseNumberItem(text),
                  parseNumberItem(text), NumberPair(e, o))
VANTU_KIND_TRAITS(SABLEU, ReferenceList, TokenList, BleuItemCounts, parseReferences(text),
                  parseTokens(text), bleuStatistics(e, o))
VANTU_KIND_TRAITS(SAGLEU, ReferenceList, TokenList, CountPair, parseReferences(text),
                  parseTokens(text), gleuStatistics(e, o))
VANTU_KIND_TRAITS(SAWER, TokenList, TokenList, CountPair, parseTokens(text), parseTokens(text),
                  werItemCounts(e, o))
VANTU_KIND_TRAITS(SACER, CharacterList, CharacterList, CountPair, parseCharacters(text),
                  parseCharacters(text), cerItemCounts(e, o))
VANTU_KIND_TRAITS(SAAccuracy, std::string, std::string, double, trimWhiteSpace(text),
                  trimWhiteSpace(text), accuracyOfPair(e, o))
VANTU_KIND_TRAITS(SAClippEU, ClippingSpecs, Clippings, CountTriple, parseClippingSpecsItem(text),
                  parseClippingsItem(text), clippEUStatistics(e, o))
VANTU_KIND_TRAITS(SAFMeasure, bool, bool, CountTriple, parseZeroOneItem(text),
                  parseProbabilityItem(text), fMeasureItemCounts(e, o))
VANTU_KIND_TRAITS(SAMacroFMeasure, ClassLabel, ClassLabel, ClassesInvolved,
                  parseExpectedClass(text), parsePredictedClass(text), getClassesInvolved(e, o))
VANTU_KIND_TRAITS(SANMI, std::string, std::string, TextPair, std::string(text), std::string(text),
                  TextPair(e, o))
VANTU_KIND_TRAITS(SALogLossHashed, std::string, std::string, TextPair, trimWhiteSpace(text),
                  trimWhiteSpace(text), TextPair(e, o))
VANTU_KIND_TRAITS(SACharMatch, std::string, std::string, TextPair, std::string(text),
                  std::string(text), TextPair(e, o))
VANTU_KIND_TRAITS(SAMAP, FieldList, FieldList, double, parseTabFields(text), parseTabFields(text),
                  mapOfPair(e, o))
VANTU_KIND_TRAITS(SALogLoss, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  logLossOfPair({e, o}))
VANTU_KIND_TRAITS(SALikelihood, double, double, double, parseNumberItem(text),
                  parseNumberItem(text), logLossOfPair({e, o}))
VANTU_KIND_TRAITS(SABIOF1, TaggedEntities, TaggedEntities, CountTriple, parseBioEntities(text),
                  parseBioEntities(text), bioEntityItemCounts(e, o))
VANTU_KIND_TRAITS(SABIOF1Labels, TaggedEntities, TaggedEntities, CountTriple,
                  parseBioEntitiesWithoutValues(text), parseBioEntitiesWithoutValues(text),
                  bioEntityItemCounts(e, o))
VANTU_KIND_TRAITS(SATokenAccuracy, TokenList, TokenList, TokenAccuracyCounts, parseTokens(text),
                  parseTokens(text),
                  e.size() == o.size() ? TokenAccuracyCounts(tokenAccuracyItemCounts(e, o))
                                       : TokenAccuracyCounts::mismatch())
VANTU_KIND_TRAITS(SASegmentAccuracy, Annotations, Annotations, double, parseSegmentsItem(text),
                  parseSegmentsItem(text), setOverlapRatio(e, o))
VANTU_KIND_TRAITS(SALikelihoodHashed, std::string, std::string, TextPair, trimWhiteSpace(text),
                  trimWhiteSpace(text), TextPair(e, o))
VANTU_KIND_TRAITS(SAMAE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  absoluteErrorOfPair({e, o}))
VANTU_KIND_TRAITS(SASMAPE, double, double, double, parseNumberItem(text), parseNumberItem(text),
                  smapeOfPair({e, o}))
VANTU_KIND_TRAITS(SAMultiLabelLogLoss, TokenList, ProbList, double, parseTokens(text),
                  parseProbList(text), multiLabelLogLoss(e, o))
VANTU_KIND_TRAITS(SAMultiLabelLikelihood, TokenList, ProbList, double, parseTokens(text),
                  parseProbList(text), multiLabelLogLoss(e, o))
VANTU_KIND_TRAITS(SASoftFMeasure, Annotations, ObtainedAnnotations, WeightedTriple,
                  parseAnnotationsItem(text), parseObtainedAnnotationsItem(text),
                  softFItemCounts(e, o))
VANTU_KIND_TRAITS(SAProbabilisticMultiLabelFMeasure, TokenList, WordsWithProbs,
                  ProbabilisticMatchCounts, parseTokens(text), parseWordsWithProbs(text),
                  probabilisticMultiLabelCounts(e, o))
VANTU_KIND_TRAITS(SAProbabilisticSoftFMeasure, Annotations, ObtainedAnnotations,
                  ProbabilisticMatchCounts, parseAnnotationsItem(text),
                  parseObtainedAnnotationsItem(text), probabilisticSoftCounts(e, o))
VANTU_KIND_TRAITS(SASoft2DFMeasure, LabeledClippings, LabeledClippings, AreaTriple,
                  parseLabeledClippingsItem(text), parseLabeledClippingsItem(text),
                  soft2DItemCounts(e, o))
VANTU_KIND_TRAITS(SAFLCFMeasure, Annotations, ObtainedAnnotations, CoverageQuadruple,
                  parseAnnotationsItem(text), parseObtainedAnnotationsItem(text),
                  flcItemCounts(e, o))

#undef VANTU_KIND_TRAITS

// MultiLabel-F's step matches labels under the specification of its tag, demoted once
// when the traits are built.
template <>
struct KindTraits<SAMultiLabelFMeasure> : KindTypes<TokenList, TokenList, WeightedTriple> {
  explicit KindTraits(const SAMultiLabelFMeasure& tag)
      : matchingSpecification(demoteMatchingSpecification(tag.matchingSpecification)) {}
  static ReadResult<TokenList> parseExpected(std::string_view text) { return parseTokens(text); }
  static ReadResult<TokenList> parseOutput(std::string_view text) { return parseTokens(text); }
  WeightedTriple step(const TokenList& e, const TokenList& o) const {
    return multiLabelItemCounts(matchingSpecification, e, o);
  }
  MatchingSpecification matchingSpecification;
};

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

// The kind's per-item step, (expected item, output item) to the per-item value.
template <typename Tag>
auto perItemStep(const Tag& tag) {
  return [traits = KindTraits<Tag>(tag)](const typename KindTraits<Tag>::Expected& e,
                                         const typename KindTraits<Tag>::Output& o) {
    return traits.step(e, o);
  };
}

}  // namespace vantu
