#pragma once

// The table of the metrics: one row per metric, the single source of the facts about it.
// The metric structs, the cases of Metric and of its kinds (AMetric, SAMetric) and every
// per-metric fact are generated from it; nothing else lists the metrics. The compiler
// checks it: every name present and distinct, every kind with a traits row, and every
// traits row's final step taking the kind's per-item values.

#include <string_view>

#include "vantu/metrics/metric_ordering.hpp"

namespace vantu {

// How the output line that scores best against an expected line is made from it
// (challenge validation).
enum class BestOutputLineRule {
  SameLine,              // the expected line itself
  FirstField,            // the text before the first TAB: the first of several references
  InnerRectangles,       // each clipping specification as its inner rectangle
  WithWholeProbability,  // the line followed by ":1.0", all the mass on the expected word
};

// The facts of one metric, one field per column. A new column gets a default value
// here; only the rows that differ from the default name it.
struct MetricFacts {
  // The name as written on the command line and in config.txt, before its parameter.
  std::string_view name;
  MetricOrdering ordering = MetricOrdering::TheHigherTheBetter;
  // Whether the line-by-line commands preprocess the expected and output texts of an item.
  bool preprocessable = false;
  // Whether every line of the expected file, and of the input file, must have the same
  // number of columns (challenge validation).
  bool expectedHasFixedColumns = true;
  bool inputHasFixedColumns = true;
  BestOutputLineRule bestOutputLine = BestOutputLineRule::SameLine;
};

inline constexpr MetricOrdering kLowerIsBetter = MetricOrdering::TheLowerTheBetter;

// X(Struct, Parameters, facts...), in the order of the cases of Metric.
//
// Parameters is the shape of the metric's fields, written right after its name:
//   Plain            none;
//   Beta             `double beta` ("F1", "Soft-F0.5");
//   Bits             `std::uint32_t bits`, 10 when not written ("LogLossHashed20");
//   BetaAndMatching  a beta and the MatchingSpecification of its prefixes ("Fuzzy/MultiLabel-F1");
//   InnerMetric      the metric it wraps ("Mean/WER"); it has no kind, and its facts are
//                    those of the inner metric.
// Every other row has a kind of the same name: A<Struct> and the runtime tag SA<Struct>,
// whose traits row holds its item readers, per-item step and final step.
//
// facts are designated initializers of MetricFacts, in the order of its fields.
#define VANTU_METRIC_TABLE(X)                                                                       \
  X(RMSE, Plain, .name = "RMSE", .ordering = kLowerIsBetter)                                         \
  X(MSE, Plain, .name = "MSE", .ordering = kLowerIsBetter)                                           \
  X(Pearson, Plain, .name = "Pearson")                                                               \
  X(Spearman, Plain, .name = "Spearman")                                                             \
  X(BLEU, Plain, .name = "BLEU", .preprocessable = true, .expectedHasFixedColumns = false,           \
    .bestOutputLine = BestOutputLineRule::FirstField)                                                \
  X(GLEU, Plain, .name = "GLEU", .preprocessable = true, .expectedHasFixedColumns = false,           \
    .bestOutputLine = BestOutputLineRule::FirstField)                                                \
  X(WER, Plain, .name = "WER", .ordering = kLowerIsBetter, .preprocessable = true)                   \
  X(CER, Plain, .name = "CER", .ordering = kLowerIsBetter, .preprocessable = true)                   \
  X(Accuracy, Plain, .name = "Accuracy", .preprocessable = true)                                     \
  X(ClippEU, Plain, .name = "ClippEU", .bestOutputLine = BestOutputLineRule::InnerRectangles)       \
  X(FMeasure, Beta, .name = "F")                                                                     \
  X(MacroFMeasure, Beta, .name = "Macro-F")                                                          \
  X(NMI, Plain, .name = "NMI")                                                                       \
  X(LogLossHashed, Bits, .name = "LogLossHashed", .ordering = kLowerIsBetter,                       \
    .bestOutputLine = BestOutputLineRule::WithWholeProbability)                                      \
  X(CharMatch, Plain, .name = "CharMatch", .preprocessable = true)                                   \
  X(MAP, Plain, .name = "MAP", .expectedHasFixedColumns = false)                                     \
  X(LogLoss, Plain, .name = "LogLoss", .ordering = kLowerIsBetter)                                   \
  X(Likelihood, Plain, .name = "Likelihood")                                                         \
  X(BIOF1, Plain, .name = "BIO-F1")                                                                  \
  X(BIOF1Labels, Plain, .name = "BIO-F1-Labels")                                                     \
  X(TokenAccuracy, Plain, .name = "TokenAccuracy", .preprocessable = true)                           \
  X(SegmentAccuracy, Plain, .name = "SegmentAccuracy", .preprocessable = true)                       \
  X(LikelihoodHashed, Bits, .name = "LikelihoodHashed",                                             \
    .bestOutputLine = BestOutputLineRule::WithWholeProbability)                                      \
  X(MAE, Plain, .name = "MAE", .ordering = kLowerIsBetter)                                           \
  X(SMAPE, Plain, .name = "SMAPE", .ordering = kLowerIsBetter)                                       \
  X(MultiLabelFMeasure, BetaAndMatching, .name = "MultiLabel-F", .preprocessable = true)             \
  X(MultiLabelLogLoss, Plain, .name = "MultiLabel-LogLoss", .ordering = kLowerIsBetter)              \
  X(MultiLabelLikelihood, Plain, .name = "MultiLabel-Likelihood")                                    \
  X(SoftFMeasure, Beta, .name = "Soft-F", .inputHasFixedColumns = false)                             \
  X(ProbabilisticMultiLabelFMeasure, Beta, .name = "Probabilistic-MultiLabel-F", .preprocessable = true) \
  X(ProbabilisticSoftFMeasure, Beta, .name = "Probabilistic-Soft-F", .preprocessable = true,         \
    .inputHasFixedColumns = false)                                                                   \
  X(Soft2DFMeasure, Beta, .name = "Soft2D-F", .inputHasFixedColumns = false)                         \
  X(FLCFMeasure, Beta, .name = "FLC-F")                                                              \
  X(Mean, InnerMetric, .name = "Mean/")

// Generators over the table. VANTU_WITH_KIND_<Parameters>(text) is the text for a row
// with a kind and nothing for Mean's. A list (of the cases of a variant) is written by a
// generator giving ", <item>" per row, and VANTU_TABLE_LIST drops the leading comma.
#define VANTU_WITH_KIND_Plain(...) __VA_ARGS__
#define VANTU_WITH_KIND_Beta(...) __VA_ARGS__
#define VANTU_WITH_KIND_Bits(...) __VA_ARGS__
#define VANTU_WITH_KIND_BetaAndMatching(...) __VA_ARGS__
#define VANTU_WITH_KIND_InnerMetric(...)
#define VANTU_TABLE_DROP_FIRST(first, ...) __VA_ARGS__
#define VANTU_TABLE_LIST(...) VANTU_TABLE_DROP_FIRST(__VA_ARGS__)

}  // namespace vantu
