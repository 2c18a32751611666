/*
 * Supplies the description, format, sample output, sample score and explanation of seven kinds of
 * metric. The constants of one kind belong together: its sample output, score and explanation tell
 * of the same example, so changing one calls for changing the others. metricDescription picks the
 * group by visiting the metric and, for the kinds with a beta, computes the score from a stored
 * precision and recall. scoreExplanation then formats the explanation of a description obtained
 * that way.
 */
#include "vantu/metrics/metric_descriptions.hpp"

#include "support/overloaded.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/metrics/precision_recall.hpp"

// The address of the article that defines GLEU, a setting of the build.
#ifndef VANTU_GLEU_ARTICLE_ADDRESS
#error "VANTU_GLEU_ARTICLE_ADDRESS must be defined by the build"
#endif

namespace vantu {

namespace {

// ---- GLEU ----

constexpr std::string_view kGleuDescription =
    R"(For the GLEU score, we record all sub-sequences of
1, 2, 3 or 4 tokens in output and target sequence (n-grams). We then
compute a recall, which is the ratio of the number of matching n-grams
to the number of total n-grams in the target (ground truth) sequence,
and a precision, which is the ratio of the number of matching n-grams
to the number of total n-grams in the generated output sequence. Then
GLEU score is simply the minimum of recall and precision. This GLEU
score's range is always between 0 (no matches) and 1 (all match) and
it is symmetrical when switching output and target. According to
the article, GLEU score correlates quite well with the BLEU
metric on a corpus level but does not have its drawbacks for our per
sentence reward objective.
see: )" VANTU_GLEU_ARTICLE_ADDRESS "\n";

// In these raw literals each line break and leading blank is part of the text, so re-indenting
// them changes the output. Quotes and parentheses need no escaping, but a closing parenthesis
// directly followed by a quote would end the literal.
constexpr std::string_view kGleuFormat =
    R"(In each line a there is a space sparated sequence of words.
)";

// Four words hold 4 + 3 + 2 + 1 = 10 n-grams of one to four words, all of them matching. The
// target has the further word "cat" and so 5 + 4 + 3 + 2 = 14, which gives the recall of 10/14.
constexpr std::string_view kGleuSampleOutput =
    R"(She has a black
)";

// There is no line break at the end, so the parenthesis that scoreExplanation adds stays on the
// last line. The other explanations end the same way.
constexpr std::string_view kGleuExplanation =
    R"(To find out GLEU score we first count number of tp (true positives) fp(false positives) and fn(false negatives).
  We have 4 matching unigrams ("She", "has", "a", "black") , 3 bigrams ("She has", "has a", "a black"), 2 trigrams ("She has a", "has a black") and 1 tetragram ("She has a black"),
so tp=10. We have no fp, therefore fp=0. There are 4 fn - ("cat", "black cat", "a black cat", "has a black cat").
Now we have to calculate precision and recall:
  Precision is tp / (tp+fp) = 10/(10+0) = 1,
  recall is tp / (tp+fn) = 10 / (10+4) = 10/14 =~ 0.71428...
  The GLEU score is min(precision,recall)=0.71428 )";

// ---- WER ----

constexpr std::string_view kWerDescription =
    R"(WER (Word-Error Rate) is the number of word-level mistakes divided
by the number of words in the expected output. Possible mistakes are
deletions, insertions and substitions — as in the Levenshtein distance.
)";

// A comma standing alone counts as a word: the lines have 23 and 12 words, 35 together. The one
// insertion and the one deletion cancel out, so the expected output has 35 words too, the divisor
// in the explanation.
constexpr std::string_view kWerSampleOutput =
    R"(na ka huainaua e te atua te marama ko te awatea , a ko te pouri i huaina e ia ko te po
a ko te ahiahi , ko ata , he ra ko kotahi
)";

constexpr std::string_view kWerExplanation =
    R"(The total length of expected output (in words) is 35. There are 3 errors
(1 word substituted, 1 inserted, 1 deleted)  in the actual output. Hence,
WER = (1+1+1) / 35 = 3 / 35 = 0.08571.)";

// ---- CER ----

constexpr std::string_view kCerDescription =
    R"(CER (Character-Error Rate) is the number of character-level mistakes divided
by the total length of the expected output. Possible mistakes are
deletions, insertions and substitions — as in the Levenshtein distance.
)";

constexpr std::string_view kCerFormat =
    R"(Any text, whitespace and punctuation marks are also considered.
)";

// Blanks count as characters, so the lines are 15 and 12 characters long, 27 together. One
// insertion and one deletion leave the total equal to the expected length, by which the 4 errors
// are divided.
constexpr std::string_view kCerSampleOutput =
    R"(esse esi perctp
tabula rasai
)";

constexpr std::string_view kCerExplanation =
    R"(The total length of expected output (in characters) is 27. There are 4 errors
(1 word substituted, 1 inserted, 1 deleted)  in the actual output. Hence,
CER = (2+1+1) / 27 = 4 / 27 = 0.14814.)";

// ---- SegmentAccuracy ----

constexpr std::string_view kSegmentAccuracyDescription =
    R"(Accuracy counted for segments, i.e. labels with positions.
The percentage of labels in the ground truth retrieved in the actual output is returned.
Accuracy is calculated separately for each item and then averaged.
)";

constexpr std::string_view kSegmentAccuracyFormat =
    R"(Labels can be any strings (without spaces), whereas is a list of
1-based indexes or spans separated by commas (spans are inclusive
ranges, e.g. "10-14"). For instance, "foo:bar:2,4-7,10" is a
label "foo:bar" for positions 2, 4, 5, 6, 7 and 10. Note that no
overlapping segments can be returned (evaluation will fail in
such a case).
)";

// The first line returns 5 segments but is scored as 3/4: the divisor is the number of expected
// segments, so extra segments in the output do not lower this score.
constexpr std::string_view kSegmentAccuracySampleOutput =
    R"(N:1-4 V:5-6 N:8-10 V:12-13 A:15-17
N:1-4 V:6-7 A:9-13
)";

constexpr std::string_view kSegmentAccuracyExplanation =
    R"(Out of 4 segments in the expected output for the first item, 3 were retrieved correcly (accuracy is 3/4=0.75).
The second item was retrieved perfectly (accuracy is 1.0). Hence, the average is (0.75+1.0)/2=0.875.)";

// ---- Soft-F ----

constexpr std::string_view kSoftFDescription =
    R"("Soft" F-measure on intervals, i.e. partial "hits" are considered. For instance,
if a label `foo` is expected for the span 2-9 and this label is returned but with
the span 8-12, it is counted as 2/8=0.25 instead of 0 or 1 when precision/recall counts
are gathered.
)";

constexpr std::string_view kSoftFFormat =
    R"(Each line is a sequence of entities separated by spaces, each entity is of
the form LABEL:SPAN, where LABEL is any label and SPAN is defined using single integers, intervals or such
units separated with commas.
)";

// The span 1-3 covers 3 of the 4 positions of the expected 1-4, which is the partial hit of 0.75.
// The output has three entities over its two lines, hence the division by 3 for precision, while
// only one entity is expected, hence the division by 1 for recall.
constexpr std::string_view kSoftFSampleOutput =
    R"(inwords:1-4
inwords:1-3 indigits:5
)";

constexpr std::string_view kSoftFExplanation =
    R"(We have a partial (0.75) success for the entity `inwords:1-4`, hence Recall = 0.75/1 = 0.75,
Precision = (0 + 0.75 + 0) / 3 = 0.25, so F-score = 0.375)";

// ---- Probabilistic-MultiLabel-F ----

constexpr std::string_view kProbabilisticMultiLabelFDescription =
    R"(F-measure generalised so that labels could annotated with probabilities and the quality
of probabilities is assessed as well. It is calculated as the harmonic mean of calibration and recall
where calibration measures the quality of probabilities (how well they are calibrated, e.g.
if we have 10 items with probability 0.5 and 5 of them are correct, then the calibration
is perfect.
)";

constexpr std::string_view kProbabilisticMultiLabelFFormat =
    R"(In each line a number of labels (entities) can be given. A label probability
can be provided with a colon (e.g. "foo:0.7"). By default, 1.0 is assumed.
)";

// The calibration and recall constants further down belong to this sample and have to be worked
// out again when a label or a probability here changes.
constexpr std::string_view kProbabilisticMultiLabelFSampleOutput =
    R"(first-name/1:0.8 surname/3:1.0
surname/1:0.4
first-name/3:0.9
)";

// ---- Soft2D-F ----

constexpr std::string_view kSoft2DFDescription =
    R"("Soft" F-measure on rectangles, i.e. precision and recall is calculated for areas. For instance,
if a label `foo` is expected for the rectangle (0, 0)-(100, 200) and this label is returned but with
the span (50, 100)-(150, 150), it is treated as recall=1/8 and precision=1/2. For each item (line) F-score
is evaluated separately and finally averaged.
)";

constexpr std::string_view kSoft2DFFormat =
    R"(Each line is a sequence of entities separated by spaces, each entity is of
the form LABEL:PAGE/X0,Y0,X1,Y1 where LABEL is any label, page is the page number (starting from 1) and
(X0, Y0) and (X1, Y1) are clipping corners.
)";

// The rectangles of the second line have the areas 100*200 = 20000, 960*950 = 912000 and 600*400 =
// 240000, the three terms under the precision in the explanation. The first line is an item of its
// own that scores 0 but still counts in the average.
constexpr std::string_view kSoft2DFSampleOutput =
    R"(foo:3/250,130,340,217
bar:1/0,0,100,200 foo:1/40,50,1000,1000 bar:1/400,600,1000,1000
)";

constexpr std::string_view kSoft2DFExplanation =
    R"(The F-score for the first item is 0 (the entity was found in the completely wrong place).
As far as the second item is concerned, the total area that covered by the output is 50*150+600*400=247500.
Hence, recall is 247500/902500=0.274 and precision - 247500/(20000+912000+240000)=0.211. Therefore, the F-score
for the second item is 0.238 and the F-score for the whole set is (0 + 0.238)/2 = 0.119.)";

// WER shares the output format of GLEU.
constexpr std::string_view kWerFormat = kGleuFormat;

// The kinds without a description; with the seven described kinds below they are every
// case of Metric, so a new case does not compile until it is placed on one side.
template <typename M>
concept UndescribedMetric =
    support::OneOf<M, RMSE, MSE, Pearson, Spearman, BLEU, Accuracy, ClippEU, FMeasure, MacroFMeasure, NMI,
          LogLossHashed, CharMatch, MAP, LogLoss, Likelihood, BIOF1, BIOF1Labels, TokenAccuracy,
          LikelihoodHashed, MAE, SMAPE, MultiLabelFMeasure, MultiLabelLogLoss, MultiLabelLikelihood,
          ProbabilisticSoftFMeasure, FLCFMeasure, Mean>;

// The precision and recall of the worked examples of the F-measure kinds; Soft2D-F's are
// those of its second item, the first one scoring 0.
constexpr double kSoftFPrecision = 0.25;
// With beta 1 the two values give 2 * 0.25 * 0.75 / (0.25 + 0.75) = 0.375, the F-score named in
// the explanation.
constexpr double kSoftFRecall = 0.75;
// Calibration takes the place of precision for this metric. With beta 1, 0.657 and 0.675 combine
// to a score of about 0.666.
constexpr double kProbabilisticMultiLabelFCalibration = 0.6569596940847289;
constexpr double kProbabilisticMultiLabelFRecall = 0.675;
constexpr double kSoft2DFSecondItemPrecision = 0.211622914314256;
constexpr double kSoft2DFSecondItemRecall = 0.2749908502976;

// The values of the other kinds are the rounded figures of their explanations.
constexpr double kGleuValue = 10.0 / 14.0;
// Only five decimals are kept here and in the next value, while 3/35 is 0.085714... and 4/27 is
// 0.148148..., so a computed score equals them only within a tolerance. The GLEU value above is a
// full quotient instead.
constexpr double kWerValue = 0.08571;
constexpr double kCerValue = 0.14814;
constexpr double kSegmentAccuracyValue = 0.875;

using Description = std::optional<MetricDescription>;

}  // namespace

// Returns nullopt for a kind without a description. The seven plain lambdas each take one kind,
// and the constrained template at the end takes those listed in UndescribedMetric; a kind in
// neither place leaves the visitor without a match and stops the build. If a kind were in both,
// the plain lambda would win, since overload resolution prefers it to a template. Moving a kind to
// the described side therefore means adding a lambda and taking the kind off the list.
Description metricDescription(const Metric& metric) {
  return std::visit(
      support::Overloaded{
          [](const GLEU&) -> Description {
            // The fields are filled by position: description, format, sample output, score,
            // explanation. Four of the five are texts, so two of them swapped could go unnoticed
            // by the compiler.
            return MetricDescription{kGleuDescription, kGleuFormat, kGleuSampleOutput, kGleuValue,
                                     kGleuExplanation};
          },
          [](const WER&) -> Description {
            return MetricDescription{kWerDescription, kWerFormat, kWerSampleOutput, kWerValue,
                                     kWerExplanation};
          },
          [](const CER&) -> Description {
            return MetricDescription{kCerDescription, kCerFormat, kCerSampleOutput, kCerValue,
                                     kCerExplanation};
          },
          [](const SegmentAccuracy&) -> Description {
            return MetricDescription{kSegmentAccuracyDescription, kSegmentAccuracyFormat,
                                     kSegmentAccuracySampleOutput, kSegmentAccuracyValue,
                                     kSegmentAccuracyExplanation};
          },
          [](const SoftFMeasure& m) -> Description {
            // Only the score follows the beta of the metric. The texts are fixed, and the F-score
            // in the explanation is the one for beta 1.
            return MetricDescription{
                kSoftFDescription, kSoftFFormat, kSoftFSampleOutput,
                fBetaOfPrecisionAndRecall(m.beta, kSoftFPrecision, kSoftFRecall), kSoftFExplanation};
          },
          [](const ProbabilisticMultiLabelFMeasure& m) -> Description {
            // The explanation is empty for this kind alone, and scoreExplanation turns that into
            // an empty result.
            return MetricDescription{kProbabilisticMultiLabelFDescription,
                                     kProbabilisticMultiLabelFFormat,
                                     kProbabilisticMultiLabelFSampleOutput,
                                     fBetaOfPrecisionAndRecall(m.beta, kProbabilisticMultiLabelFCalibration,
                                                               kProbabilisticMultiLabelFRecall),
                                     ""};
          },
          [](const Soft2DFMeasure& m) -> Description {
            // The F-score is taken for the second item alone and averaged afterwards, because this
            // metric averages the F-scores of the items and not their precision and recall.
            const double secondItem = fBetaOfPrecisionAndRecall(m.beta, kSoft2DFSecondItemPrecision,
                                                                kSoft2DFSecondItemRecall);
            return MetricDescription{kSoft2DFDescription, kSoft2DFFormat, kSoft2DFSampleOutput,
                                     secondItem / 2.0, kSoft2DFExplanation};
          },
          []<UndescribedMetric M>(const M&) -> Description { return std::nullopt; },
      },
      static_cast<const Metric::variant&>(metric));
}

// Asks metricDescription itself instead of keeping a second list of kinds, so the two answers
// cannot differ.
bool isDescribedMetric(const Metric& metric) { return metricDescription(metric).has_value(); }

// An empty explanation gives an empty string, without a line break or an empty pair of
// parentheses. Otherwise the result starts with a line break, so a caller can append it directly
// to a line of text.
std::string scoreExplanation(const MetricDescription& description) {
  if (description.explanation.empty()) return "";
  return "\n(" + std::string(description.explanation) + ")";
}

}  // namespace vantu
