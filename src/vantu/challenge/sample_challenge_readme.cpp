/*
 * Picks one constant README text by the type of the metric and completes it with the name of the
 * test directory. readmeVariant maps the metric to a ReadmeVariant, and readmeContents joins its
 * title, "=" line, body and directory list. The list comes in two parts: a head that breaks off
 * inside an open list item, and the lines of testDirectoryLines, which finish that item and add
 * two more. Two variants carry the head inside their own body, the others take the common one. The
 * texts are compile-time constants, so nothing here keeps state between calls.
 */
#include "vantu/challenge/sample_challenge_readme.hpp"

#include <optional>

#include "support/overloaded.hpp"
#include "support/utf8.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

namespace {

using support::OneOf;

// How the three lines about the test directory describe its input and expected files.
struct TestSetWords {
  // Both phrases hold only the text after the dash: testDirectoryLines supplies the file name
  // before it and the line break after it.
  std::string_view input;
  std::string_view expected;
};

// The variants are initialised by position, so the order of the fields matters: a variant that
// only needs a special underline has to pass std::nullopt for the directory list first. The views
// do not own their text and must point at data that lives as long as the program, such as string
// literals.
struct ReadmeVariant {
  std::string_view title;
  std::string_view body;
  // Set when the body ends with a directory list of its own, which the test lines with
  // these words complete; otherwise the common directory structure follows the body.
  std::optional<TestSetWords> ownDirectoryList = std::nullopt;
  // The length of the "=" line when it is not the number of characters of the title.
  std::optional<std::size_t> underlineLength = std::nullopt;
};

// The line break at the start makes the blank line above the heading when the body ends with one
// of its own. The text stops right after an opening backquote, which the test name must follow
// directly; a line break added at the end would split that list item.
constexpr std::string_view kCommonDirectoryHead = R"(
Directory structure
-------------------

* `README.md` — this file
* `config.txt` — configuration file
* `train/` — directory with training data
* `train/in.tsv` — input data for the train set
* `train/expected.tsv` — expected (reference) data for the train set
* `dev-0/` — directory with dev (test) data
* `dev-0/in.tsv` — input data for the dev set
* `dev-0/expected.tsv` — expected (reference) data for the dev set
* `)";

// These words repeat the phrasing of the dev lines in kCommonDirectoryHead, with "test" for "dev",
// so the two are best edited together.
constexpr TestSetWords kCommonTestSet{"input data for the test set",
                                      "expected (reference) data for the test set"};

// Continues a list item that the caller's text left open at "* `", so the result makes no sense on
// its own. With the name "test-A" and the common words it gives "test-A` — directory with test
// data", then "* `test-A/in.tsv` — input data for the test set" and the like for expected.tsv,
// ending with a line break. The name goes in unchanged, so a backquote in it would end the code
// span early.
std::string testDirectoryLines(std::string_view testName, const TestSetWords& words) {
  std::string lines(testName);
  lines += "` — directory with test data\n* `";
  lines += testName;
  lines += "/in.tsv` — ";
  lines += words.input;
  lines += "\n* `";
  lines += testName;
  lines += "/expected.tsv` — ";
  lines += words.expected;
  lines += "\n";
  return lines;
}

// ---- the variants ----

constexpr ReadmeVariant kPlanets{"Vantu sample challenge", R"(Guess the mass of a planet.

This is a sample challenge for Brinoc framework (guessing the mass of a planet using its
orbital period, orbital eccentricity and the number of its moons). Replace it with
the description of your challenge.
)"};

// The only body without a final line break.
constexpr ReadmeVariant kOcr{"Vantu simple OCR challenge", R"(Do OCR.

This is a sample fake challenge for Brinoc framework. Replace it with
the description of your challenge.)"};

constexpr ReadmeVariant kWeather{"Vantu sample classification challenge",
                                 R"(Guess whether the weather is good for a walk (given temperature,
wind and rain).

This is a sample/toy classification challenge for Brinoc framework. Replace it with
the description of your challenge.
)"};

// The field lists are indented by four spaces, which makes them Markdown code blocks and keeps
// their line breaks; with less indentation the fields would run together into one paragraph. The
// body ends with an empty line, so together with the start of the common head two blank lines
// stand above "Directory structure".
constexpr ReadmeVariant kClippingRectangles{"Sample challenge for clipping rectangles",
                                            R"(The metric is ClippEU, i.e. F2-score (F-measure with preference for recall).

Reference format
----------------

(For expected.tsv files.)

Each line describes expected clippings to be found in a corresponding PDF/DjVu file. Each expected clipping is specified as P/X0,Y0,X1,Y1/M, where:

    P — DjVu page number (starting from 1)
    X0, Y0, X1, Y1 — clipping coordinates (in pixels)
    M — margin of error for each direction (in pixels)

Output format
-------------

(for out.tsv files.)

Similar to the reference format, each line describes clippings found in a corresponding PDF/DjVu file. Each clipping should be given as P/X0,Y0,X1,Y1, where:

    P — DjVu page number (starting from 1)
    X0, Y0, X1, Y1 — clipping coordinates (in pixels)

)"};

// The dash in the title is one character but three bytes in UTF-8: the title has 59 characters in
// 61 bytes, and the "=" line follows the 59.
constexpr ReadmeVariant kSeismicBumps{"Vantu sample challenge — forecast high energy seismic bumps",
                                      R"(Based on data set provided by Marek Sikora and Łukasz Wróbel, see
https://archive.ics.uci.edu/ml/machine-learning-databases/00266/seismic-bumps.arff

This is a sample/toy classification challenge for Brinoc framework with F-measure as the metric.
Replace it with the description of your challenge.

For F-measure the expected value is either 1 or 0 (1 means something you are expected to detect occurred).
The output value could a probability where value greater than or equal to 0.5 is interpreted
as 1.
)"};

constexpr ReadmeVariant kFirstNames{
    "Vantu sample challenge — guess the language of a first name",
    R"(This is a sample/toy classification challenge for Brinoc framework with Macro-F-measure as the metric.
)"};

constexpr ReadmeVariant kProverbs{"Cluster proverbs", R"(Cluster proverbs for languages.

This is a sample challenge for flat clustering (unsupervised learning challenge).
)"};

// The 10-bit hashes and the 1024 fingerprint values name one size twice, 2 to the power 10, and
// have to change together. By the rules in the text, probs 0.5 and 0.2 without an entry for the
// other words leave 0.3 for an added entry, whereas 0.5, 0.2 and a given entry of 0.1 are each
// divided by their sum, 0.8.
constexpr ReadmeVariant kLanguageModel{"Vantu sample challenge — language model evaluation",
                                       R"(Give a probability distribution for words.

This is a sample challenge for evaluating language models.
The metric is average log-loss calculated for 10-bit hashes.

Train file is a just text file (one utterance per line).
In an input file, left and right contexts (TAB-separated) are given.
In an expected file, the word to be guessed is given.

Format of the output files
--------------------------

For each input line, a probability distribution for words in a gap
must be given with either logprobs or probs.

### Logprobs

The distribution could be given with logprobs:

    word1:logprob1 word2:logprob2 ... wordN:logprobN :logprob0

where *logprobi* is the logarithm of the probability for *wordi* and
*logprob0* is the logarithm of the probability mass for all the other
words (it will be spread between all 1024 fingerprint values). If the
respective probabilities do not sum up to 1:

  * if the sum is larger than 0.0 and smaller than 1.0, and no logprob0
    is given, log of the remaining probablity mass will be assigned to logprob0,
  * otherwise they will be normalised with softmax.

Note: the separator here is space, not TAB!

### Probs

Probabilities could be given (instead of logprobs):

  * if **all** values look as probs and **at least value** is positive, we treat
    the values as probs rather then logprobs (single value 0.0 is treated
    as a logprob, i.e. probability 1.0!);
  * if their sum is greater than 1.0, then we normalize simply by dividing by the sum;
  * if the sum is smaller than 1.0 and there is no entry for all the other words,
    we add such an entry for the missing probability mass;
  * if the sum is smaller than 1.0 and there is an entry for all the other words,
    we normalize by dividing by the sum.
)"};

// Its "=" line is longer than the title.
constexpr ReadmeVariant kPolishWords{"English word for a Polish word",
                                     R"(Give a (British or American) English equivalent of a Polish word.

This is a sample challenge for MAP evaluation metric. MAP (Mean Average Precision)
is used, mostly in information retrieval, for evaluation of ranked retrieval results.

The relevant items are separated by TABs (could be just one item) and returned items
should be separated by TABs.

See chapter 8 of "Introduction to Information Retrieval" by Manning, Raghavan
and Schütze (Cambridge University Press, 2008) for
more discussion of the metric.
)",
                                     std::nullopt, 48};

// Held once because two variants describe the same task; a change here alters the title and the
// "=" line of both.
constexpr std::string_view kSentimentTitle = "Give the probability of a positive sentiment";

// Differs from kSentimentLikelihood only in the metric's name, so an edit to the task belongs in
// both bodies.
constexpr ReadmeVariant kSentimentLogLoss{kSentimentTitle,
                                          R"(Give the probability that a sentence expresses a positive sentiment.

This a sample challenge for the log-loss metric.

)"};

constexpr ReadmeVariant kSentimentLikelihood{kSentimentTitle,
                                             R"(Give the probability that a sentence expresses a positive sentiment.

This a sample challenge for the likelihood metric.

)"};

// The body sends the reader to `dev-0/expected.tsv`, a path the common directory list names too,
// so renaming it there means renaming it here.
constexpr ReadmeVariant kNameNormalization{"Tag and normalize names",
                                           R"(Tag names in the tokenized text and normalized them.

The output should be given in the BIO format with the normalized forms given after slashes (see
`dev-0/expected.tsv` for an example).

The metric is F1 counted on entities (not labels).
)"};

// Quotation marks stand unescaped in a raw string. Only a closing parenthesis directly followed by
// a quotation mark ends the literal, so an edit that brings in that pair needs a delimiter of its
// own.
constexpr ReadmeVariant kTokenTags{"Get part of speech tags for each token",
                                   R"(This is a sample challenge for TokenAccuracy. We just
count the accuracy per token and skip entries marked as "*"
in the expected file.

More than one option separated with semicolons can be given
in the expected file (but not in the output file).

)"};

// Both ends of a range count, so `N:1-10` covers 10 - 1 + 1 = 10 characters.
constexpr ReadmeVariant kSegmentTags{"Segment a sentence and tag with POS tags",
                                     R"(This is a sample, toy challenge for SegmentAccuracy.

For each sentence, give a sequence of POS tags, each one with
its position (1-indexed). For instance, `N:1-10` means a nouns
starting from the beginning (the first character) up to to the tenth
character (inclusively).

)"};

// Names no metric, which lets MultiLabelFMeasure and ProbabilisticMultiLabelFMeasure share the
// text.
constexpr ReadmeVariant kNameComponents{"Tag names and their component",
                                        R"(Tag names and their components (first name/surname) in a text.

Tags:
* person
* surname
* first-name

For each tag a sequence of token IDs separated with commas should be given (after a slash).
)"};

constexpr ReadmeVariant kMultiLabelSentiment{"Multi-label classification for sentiment",
                                             R"(Guess sentiments for a given text. More than one sentiment (or none) should be given.

The output format is:

    L1:p1 L2:p2 ... Ln:pn

where is L1, L2, ..., Ln are labels and p1, p2, ..., pn -
probabilities for each label (Li:pi are separated with spaces).
Probabilities can be omitted, 1.0 is assumed then. If a label is not
given at all, probability 0.0 is assumed. (But note that returning
0.0/1.0 probabilities is risky, as if you fail, you will be punished
in an infinite manner).
)"};

constexpr std::string_view kMarkingNumbersTitle = "Vantu sample challenge — mark numbers";

// The body differs from that of the probabilistic variant in the metric's name alone.
constexpr ReadmeVariant kMarkingNumbersSoft{
    kMarkingNumbersTitle,
    R"(This is a sample/toy classification challenge for Brinoc framework with Soft-F-measure as the metric.
)"};

constexpr ReadmeVariant kMarkingNumbersProbabilistic{
    kMarkingNumbersTitle,
    R"(This is a sample/toy classification challenge for Brinoc framework with Probabilistic-Soft-F-measure as the metric.
)"};

constexpr ReadmeVariant kClippings{"Sample challenge for clippings",
                                   R"(The metric is Soft2D-F-score, i.e. F-score for clipping with partial
hits (when two rectangles overlaps) taken into account.

Format
------

Each clipping found in a corresponding PDF/DjVu file. Each clipping should be given as P/X0,Y0,X1,Y1, where:

    P — DjVu page number (starting from 1)
    X0, Y0, X1, Y1 — clipping coordinates (in pixels)

)"};

// The training data is a single two-column file, which the common list does not describe, so the
// body has a full list of its own and breaks off at an open backquote as kCommonDirectoryHead
// does. The TestSetWords must come with it: without them readmeContents would append the whole
// common structure inside the open item, with a second "Directory structure" heading.
constexpr ReadmeVariant kTranslation{
    "Vantu sample machine translation challenge",
    R"(Translate from Finnish to Māori.

This is a sample challenge (translating from Finnish to Māori) for Brinoc framework. Replace it with
the description of your challenge.

Directory structure
-------------------

* `README.md` — this file
* `config.txt` — configuration file
* `train/` — directory with training data
* `train/train.tsv` — sample parallel corpus (Finnish text in the first column, Māori text in the second one)
* `dev-0/` — directory with dev (test) data
* `dev-0/in.tsv` — Finnish input text for the dev set
* `dev-0/expected.tsv` — Māori reference translation for the dev set
* `)",
    TestSetWords{"Finnish input data for the test set", "Māori reference translation for the test set"}};

// Built like kTranslation, so the body must also end at the open backquote. F0.5 is 1.25PR /
// (0.25P + R): precision 0.8 with recall 0.4 gives about 0.67, the two swapped only about 0.44,
// which is the preference for precision the text speaks of.
constexpr ReadmeVariant kTransformation{
    "Vantu sample machine challenge for text transformation",
    R"(Transform from British English into American English.

This is a sample challenge for Brinoc framework for CharMarch metric. Replace it with
the description of your challenge.

CharMatch is F0.5-score (precision more important than recall)
for expected corrections (i.e. changes between the input text
and the expected output).

Directory structure
-------------------

* `README.md` — this file
* `config.txt` — configuration file
* `train/` — directory with training data
* `train/train.tsv` — just some test in American English
* `dev-0/` — directory with dev (test) data
* `dev-0/in.tsv` — British input text for the dev set
* `dev-0/expected.tsv` — American reference text for the dev set
* `)",
    TestSetWords{"British input data for the test set", "American reference text for the test set"}};

// There is no catch-all branch, so a metric type added to the variant without a branch here stops
// the build instead of getting an unsuitable README. Each branch spells out its reference return
// type: without it the lambda would return a copy, and the reference passed on would dangle.
const ReadmeVariant& readmeVariant(const Metric& metric) {
  // The cast at the end hands std::visit the std::variant part of the metric. The branch for Mean
  // calls this function again, so a Mean over BLEU gives kTranslation and nested means are
  // unwrapped until another type is reached; innerMetric has to point to a metric, as it is
  // dereferenced directly.
  return std::visit(
      support::Overloaded{
          []<typename M>
            requires OneOf<M, RMSE, MSE, Pearson, Spearman, MAE, SMAPE, FLCFMeasure>
          (const M&) -> const ReadmeVariant& { return kPlanets; },
          []<typename M>
            requires OneOf<M, BLEU, GLEU, WER>
          (const M&) -> const ReadmeVariant& { return kTranslation; },
          [](const CER&) -> const ReadmeVariant& { return kOcr; },
          [](const Accuracy&) -> const ReadmeVariant& { return kWeather; },
          [](const ClippEU&) -> const ReadmeVariant& { return kClippingRectangles; },
          [](const FMeasure&) -> const ReadmeVariant& { return kSeismicBumps; },
          [](const MacroFMeasure&) -> const ReadmeVariant& { return kFirstNames; },
          [](const NMI&) -> const ReadmeVariant& { return kProverbs; },
          []<typename M>
            requires OneOf<M, LogLossHashed, LikelihoodHashed>
          (const M&) -> const ReadmeVariant& { return kLanguageModel; },
          [](const CharMatch&) -> const ReadmeVariant& { return kTransformation; },
          [](const MAP&) -> const ReadmeVariant& { return kPolishWords; },
          [](const LogLoss&) -> const ReadmeVariant& { return kSentimentLogLoss; },
          [](const Likelihood&) -> const ReadmeVariant& { return kSentimentLikelihood; },
          []<typename M>
            requires OneOf<M, BIOF1, BIOF1Labels>
          (const M&) -> const ReadmeVariant& { return kNameNormalization; },
          [](const TokenAccuracy&) -> const ReadmeVariant& { return kTokenTags; },
          [](const SegmentAccuracy&) -> const ReadmeVariant& { return kSegmentTags; },
          []<typename M>
            requires OneOf<M, MultiLabelFMeasure, ProbabilisticMultiLabelFMeasure>
          (const M&) -> const ReadmeVariant& { return kNameComponents; },
          []<typename M>
            requires OneOf<M, MultiLabelLogLoss, MultiLabelLikelihood>
          (const M&) -> const ReadmeVariant& { return kMultiLabelSentiment; },
          [](const SoftFMeasure&) -> const ReadmeVariant& { return kMarkingNumbersSoft; },
          [](const ProbabilisticSoftFMeasure&) -> const ReadmeVariant& {
            return kMarkingNumbersProbabilistic;
          },
          [](const Soft2DFMeasure&) -> const ReadmeVariant& { return kClippings; },
          [](const Mean& mean) -> const ReadmeVariant& { return readmeVariant(*mean.innerMetric); },
      },
      static_cast<const Metric::variant&>(metric));
}

}  // namespace

std::string directoryStructureText(std::string_view testName) {
  // The head is made a std::string first because joining with + needs one here, not a view.
  return std::string(kCommonDirectoryHead) + testDirectoryLines(testName, kCommonTestSet);
}

// The pieces are appended in the order of the finished text, which starts with an empty line and
// ends with a line break, as testDirectoryLines closes either kind of list.
std::string readmeContents(const Metric& metric, std::string_view testName) {
  const ReadmeVariant& variant = readmeVariant(metric);
  // Characters are counted, not bytes, so a dash in a title does not lengthen the line. The fixed
  // length wins where there is one: the title of kPolishWords has 30 characters but gets 48 "="
  // signs.
  const std::size_t underline =
      variant.underlineLength.value_or(support::codePointCount(variant.title));
  std::string text = "\n";
  text += variant.title;
  text += "\n";
  // The count comes first: with the arguments swapped the call would still compile, but append 61
  // characters, the code of "=".
  text.append(underline, '=');
  text += "\n\n";
  text += variant.body;
  // A body with its own list already ends in an open item and needs the test lines alone; another
  // body still lacks the whole section.
  text += variant.ownDirectoryList ? testDirectoryLines(testName, *variant.ownDirectoryList)
                                   : directoryStructureText(testName);
  return text;
}

}  // namespace vantu
