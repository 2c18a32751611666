/*
 * Maps a metric to the fixed texts of a toy challenge. sampleChallengeData dispatches on the
 * metric's kind to one builder, and related metrics share a builder; testExpectedContents takes
 * the same path and keeps a single text. The texts are views of string literals, which live as
 * long as the program, so samples can be copied, changed and returned without anyone owning the
 * characters. Inputs and expected outputs are matched by line position only, so a line added to or
 * removed from one text needs the same change in its partner.
 */
#include "vantu/challenge/sample_challenge_data.hpp"

#include "support/fatal.hpp"
#include "support/overloaded.hpp"
#include "vantu/metrics/metric.hpp"

namespace vantu {

namespace {

using support::OneOf;
using Sample = std::optional<SampleChallengeData>;

// Fields are separated by TAB characters; each sample is one toy task.

// ---- planets: the mass of a planet from its orbit and moons ----

constexpr std::string_view kPlanetsTrain =
    "0.06\t0.39\t0\t0.206\n"
    "1.00\t1.00\t1\t0.017\n"
    "317.8\t5.20\t67\t0.048\n"
    "14.6\t19.22\t27\t0.047\n";
// Used as both the dev and the test input, so a line added here needs a partner in both expected
// texts.
constexpr std::string_view kPlanetsIn =
    "0.72\t0\t0.007\n"
    "9.54\t62\t0.054\n";

// The dev and test sets ask the same two questions but expect different answers, so one output
// scores differently on each: 0.82 is exact for the first dev line and 0.71 too high for the first
// test line.
SampleChallengeData planetsSample() {
  return {.train = kPlanetsTrain,
          .devIn = kPlanetsIn,
          .devExpected = "0.82\n"
                         "95.2\n",
          .testIn = kPlanetsIn,
          .testExpected = "0.11\n"
                          "17.2\n",
          .inHeader = ColumnNames{"OrbitalPeriod", "OrbitalEccentricity", "NumberOfMoons"},
          .outHeader = ColumnNames{"Mass"}};
}

// ---- translation from Finnish to Maori: the opening verses of Genesis ----

SampleChallengeData translationSample() {
  // Each training line is written as two adjacent literals that the compiler joins: the Maori half
  // ends in a TAB and the Finnish half in a line feed, so six literals make three lines.
  // Punctuation is set off by spaces, which makes it a token of its own when the text is split on
  // spaces.
  return {.train = "i te timatanga ka hanga e te atua te rangi me te whenua .\t"
                   "alussa jumala loi taivaan ja maan .\n"
                   "a kahore he ahua o te whenua , i takoto kau ; a he pouri kei runga i te mata o te hohonu .\t"
                   "ja maa oli autio ja tyhjä , ja pimeys oli syvyyden päällä ,\n"
                   "na ka whakapaho te wairua o te atua i runga i te kare o nga wai .\t"
                   "ja jumalan henki liikkui vetten päällä .\n",
          .devIn = "ja jumala sanoi : tulkoon valkeus . ja valkeus tuli .\n"
                   "ja jumala näki , että valkeus oli hyvä ; ja jumala erotti valkeuden pimeydestä ,\n",
          .devExpected = "na ka mea te atua , kia marama : na ka marama .\n"
                         "a ka kite te atua i te marama , he pai : a ka wehea e te atua te marama i te pouri .\n",
          .testIn = "ja jumala kutsui valkeuden päiväksi , ja pimeyden hän kutsui yöksi\n"
                    "ja tuli ehtoo , ja tuli aamu , ensimmäinen päivä\n",
          .testExpected = "na ka huaina e te atua te marama ko te awatea , a ko te pouri i huaina e ia ko te po\n"
                          "a ko te ahiahi , ko te ata , he ra kotahi\n",
          .inHeader = std::nullopt,
          .outHeader = std::nullopt};
}

// GLEU takes the translation sample with a test set of its own.
SampleChallengeData gleuSample() {
  // Only the two test views are redirected in this copy; the training and dev texts stay those of
  // the translation sample. Both test views have to change together, because the new input has one
  // line where the old expected text has two.
  SampleChallengeData sample = translationSample();
  sample.testIn = "Hänellä on musta kissa.\n";
  sample.testExpected = "She has a black cat\n";
  return sample;
}

// ---- OCR of Latin phrases ----

SampleChallengeData ocrSample() {
  // The recognised text contains spaces, so the TAB alone separates it from the file name in a
  // training line. Capitals and punctuation, as in the second dev answer, are part of the expected
  // characters.
  return {.train = "alea iacta est\ttrain1.pdf\n"
                   "equo ne credite\ttrain2.pdf\n"
                   "errare humanum est\ttrain3.pdf\n",
          .devIn = "dev1.pdf\n"
                   "dev2.pdf\n",
          .devExpected = "et facta est lux\n"
                         "Quo vadis, domine?\n",
          .testIn = "test1.pdf\n"
                    "test2.pdf\n",
          .testExpected = "esse est percipi\n"
                          "tabula rasa\n",
          .inHeader = ColumnNames{"Filename"},
          .outHeader = ColumnNames{"OCRedText"}};
}

// ---- whether the weather is good for a walk ----

SampleChallengeData weatherSample() {
  // A training line has four fields, the Y or N answer and then three inputs. The dev and test
  // inputs drop the answer, so their lines start at the temperature and match the three names of
  // the input header.
  return {.train = "Y\t10\tnone\tyes\n"
                   "N\t-2\tstrong\tno\n"
                   "Y\t-3\tmild\tno\n"
                   "N\t-1\tmild\tyes\n"
                   "N\t-10\tnone\tno\n"
                   "Y\t-7\tnone\tno\n"
                   "N\t-6\tmild\tno\n"
                   "N\t-6\tnone\tno\n",
          .devIn = "-8\tnone\tno\n"
                   "1\tmild\tno\n",
          .devExpected = "N\n"
                         "Y\n",
          .testIn = "2\tmild\tyes\n"
                    "-5\tmild\tno\n",
          .testExpected = "N\n"
                          "Y\n",
          .inHeader = ColumnNames{"Temperature", "Wind", "Rain"},
          .outHeader = ColumnNames{"ShouldYouKidForWalk"}};
}

// ---- clipping rectangles with a margin of error ----

constexpr std::string_view kClippingDevIn =
    "file1.djvu\n"
    "file2.djvu\n";
// Both clipping samples read this text and the dev one above, so the line counts of four expected
// texts depend on the pair.
constexpr std::string_view kClippingTestIn =
    "file3.djvu\n"
    "file4.djvu\n";
// A vector that allocates cannot be a constexpr variable, so unlike the texts above this is a
// const object built at run time; each sample receives its own copy.
const ColumnNames kClippingInHeader{"DjvuFilePath"};

// One line answers for one document and may hold no rectangle or several, separated by spaces. The
// first dev line is empty because file1.djvu has none; removing it would move the two rectangles
// of file2.djvu up to file1.djvu. The number after the second slash is the margin, 5 for both of
// those rectangles.
SampleChallengeData clippingSample() {
  return {.train = "1/30,40,100,1000/10\tbar.djvu\n"
                   "2/30,40,500,600/10\tfoo.djvu\n",
          .devIn = kClippingDevIn,
          .devExpected = "\n"
                         "10/10,20,30,100/5 3/0,50,500,500/5\n",
          .testIn = kClippingTestIn,
          .testExpected = "3/0,0,100,100/10\n"
                          "1/10,10,1000,1000/10\n",
          .inHeader = kClippingInHeader,
          .outHeader = ColumnNames{"Rectangle"}};
}

// Soft clippings share the documents of the clipping sample.
SampleChallengeData softClippingSample() {
  // The rectangles here end after the four coordinates, with no margin part: 2/0,0,10,150 against
  // 2/30,40,500,600/10 in the clipping sample. The empty first dev line again stands for a
  // document without rectangles and keeps the second line in step.
  return {.train = "2/0,0,10,150\tfoo.djvu\n"
                   "1/30,40,100,1000\tbar.djvu\n",
          .devIn = kClippingDevIn,
          .devExpected = "\n"
                         "10/10,20,30,100 3/0,50,500,500\n",
          .testIn = kClippingTestIn,
          .testExpected = "foo:3/0,0,100,100\n"
                          "bar:1/50,50,1000,1000\n",
          .inHeader = kClippingInHeader,
          .outHeader = ColumnNames{"Rectangle"}};
}

// ---- high-energy seismic bumps from 18 readings ----

SampleChallengeData seismicSample() {
  // A training line has 19 fields, the 0 or 1 answer followed by the 18 readings, while dev and
  // test lines have the readings alone. The dev set has one case of each answer; both test cases
  // are 0.
  return {.train = "0\tb\tb\tW\t289580\t1986\t-38\t2\ta\t2\t0\t1\t1\t0\t0\t0\t0\t54000\t50000\n"
                   "1\tb\ta\tW\t577770\t2765\t27\t38\ta\t1\t0\t1\t0\t0\t0\t0\t0\t2000\t2000\n"
                   "0\tb\ta\tW\t347400\t1684\t-28\t-22\ta\t2\t0\t1\t1\t0\t0\t0\t0\t31000\t30000\n"
                   "0\tb\ta\tN\t72370\t581\t-79\t-70\ta\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                   "0\tb\ta\tN\t59210\t440\t-82\t-76\ta\t1\t0\t1\t0\t0\t0\t0\t0\t2000\t2000\n"
                   "0\ta\ta\tN\t42560\t379\t-73\t-57\ta\t1\t0\t1\t0\t0\t0\t0\t0\t4000\t4000\n"
                   "1\ta\ta\tW\t268170\t1352\t-41\t-35\ta\t1\t1\t0\t0\t0\t0\t0\t0\t400\t400\n",
          .devIn = "b\tb\tW\t29520\t779\t-28\t-32\ta\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                   "b\tb\tW\t55200\t1259\t35\t9\ta\t1\t0\t1\t0\t0\t0\t0\t0\t4000\t4000\n",
          .devExpected = "0\n"
                         "1\n",
          .testIn = "b\tb\tW\t15210\t527\t-64\t-56\ta\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                    "b\tb\tN\t38060\t486\t357\t189\tb\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n",
          .testExpected = "0\n"
                          "0\n",
          .inHeader = ColumnNames{"seismic", "seismoacoustic", "shift", "genergy", "gpuls",
                                  "gdenergy", "gdpuls", "ghazard", "nbumps", "nbumps2", "nbumps3",
                                  "nbumps4", "nbumps5", "nbumps6", "nbumps7", "nbumps89", "energy",
                                  "maxenergy", "class"},
          .outHeader = ColumnNames{"IsSeismicBump"}};
}

// ---- the language of a first name ----

SampleChallengeData firstNamesSample() {
  // The dev and test sets each contain every one of the three languages once. A macro average
  // gives each class the same weight, so a language missing from a set would leave its class
  // without an expected case.
  return {.train = "pl\tKrzysztof\n"
                   "en\tHarry\n"
                   "de\tDietrich\n"
                   "pl\tMałgorzata\n"
                   "pl\tGrzegorz\n"
                   "pl\tZofia\n"
                   "en\tWilliam\n"
                   "en\tEmily\n",
          .devIn = "Wojciech\n"
                   "Oliver\n"
                   "Gerhard\n",
          .devExpected = "pl\n"
                         "en\n"
                         "de\n",
          .testIn = "Katarzyna\n"
                    "Wolfgang\n"
                    "Jack\n",
          .testExpected = "pl\n"
                          "de\n"
                          "en\n",
          .inHeader = ColumnNames{"FirstName"},
          .outHeader = ColumnNames{"LanguageCode"}};
}

// ---- clustering proverbs by language ----

SampleChallengeData proverbsSample() {
  // The test set has a Spanish line although the training text knows only pl and en. That suits a
  // clustering measure: normalized mutual information compares how lines are grouped, not what the
  // groups are called, so an output may use labels of its own.
  return {.train = "pl\tKto pod kim dołki kopie, ten sam w nie wpada.\n"
                   "en\tThe pen is mightier than the sword.\n"
                   "pl\tBaba z wozu, koniom lżej.\n",
          .devIn = "When in Rome, do as the Romans.\n"
                   "Każda pliszka swój ogonek chwali.\n"
                   "When the going gets tough, the tough get going.\n",
          .devExpected = "en\n"
                         "pl\n"
                         "en\n",
          .testIn = "Fortune favors the bold.\n"
                    "People who live in glass houses should not throw stones.\n"
                    "W marcu, jak w garncu.\n"
                    "A cada necio agrada su porrada.\n"
                    "Kwiecień plecień, bo przeplata trochę zimy, trochę lata.\n",
          .testExpected = "en\n"
                          "en\n"
                          "pl\n"
                          "es\n"
                          "pl\n",
          .inHeader = ColumnNames{"Utterance"},
          .outHeader = ColumnNames{"LanguageCode"}};
}

// ---- the missing word between a left and a right context; a plain training corpus ----

SampleChallengeData languageModelSample() {
  // The answer is the word that fits at the TAB: "Nie kupuj", TAB, "w worku" takes "kota", and
  // "Ona ma kota", TAB, "worku" takes "w". The training lines have no TAB and no answer field, so
  // code that splits them into fields gets one field per line.
  return {.train = "Ala ma psa i kota\n"
                   "Ola ma psa\n"
                   "Nie kupujemy kota w worku\n"
                   "Ela ma kota\n",
          .devIn = "Nie kupuj\tw worku\n"
                   "Ona\tpsa\n",
          .devExpected = "kota\n"
                         "ma\n",
          .testIn = "Ula\tma\n"
                    "Ona ma kota\tworku\n",
          .testExpected = "ma\n"
                          "w\n",
          .inHeader = ColumnNames{"LeftContext", "RightContext"},
          .outHeader = ColumnNames{"GuessedWord"}};
}

// ---- British to American spelling; the training lines are American text alone ----

SampleChallengeData spellingSample() {
  // Each set includes a line whose expected text equals its input, such as "nothing to change", so
  // leaving text alone is tested as well as correcting it. A line may also need several
  // corrections: "paralysed by practise" changes in two words.
  return {.train = "I come from Alabama wid my banjo on my knee,\n"
                   "I'm gwine to Louisiana, my true love for to see.\n"
                   "It rained all night the day I left, the weather it was dry,\n"
                   "The sun so hot I froze to death; Susanna, don't you cry.\n",
          .devIn = "honour to organise\n"
                   "nothing to change\n"
                   "time traveller\n",
          .devExpected = "honor to organize\n"
                         "nothing to change\n"
                         "time traveler\n",
          .testIn = "paralysed by practise\n"
                    "recognise\n"
                    "nothing\n",
          .testExpected = "paralyzed by practice\n"
                          "recognize\n"
                          "nothing\n",
          .inHeader = ColumnNames{"Text"},
          .outHeader = ColumnNames{"NormalizedText"}};
}

// ---- an English word for a Polish word; the relevant words are TAB-separated ----

SampleChallengeData polishWordsSample() {
  // The number of answers varies by line: the first dev line accepts "night" and "nite", the
  // second only "pram". With no fixed set of output columns to name, the output header is left
  // out. A training line gives one English word, its dialect and the Polish word, so alternatives
  // take separate lines.
  return {.train = "honor\tUS\thonor\n"
                   "honour\tGB\thonor\n"
                   "titbit\tGB\tsmakołyk\n"
                   "tidbit\tUS\tsmakołyk\n",
          .devIn = "US\tnoc\n"
                   "GB\twózek dziecięcy\n"
                   "GB\twizualizować\n",
          .devExpected = "night\tnite\n"
                         "pram\n"
                         "visualise\n",
          .testIn = "US\twózek dziecięcy\n"
                    "GB\tsłoń\n"
                    "US\tsłoń\n",
          .testExpected = "trolley\n"
                          "elephant\n"
                          "elephant\n",
          .inHeader = ColumnNames{"Dialect", "PolishPhrase"},
          .outHeader = std::nullopt};
}

// ---- the probability of a positive sentiment ----

SampleChallengeData sentimentSample() {
  // The expected values are certain cases, 0.0 or 1.0, written as numbers because an output gives
  // a probability that may lie between them. The texts contain commas and spaces, so only the TAB
  // ends the first training field.
  return {.train = "0.0\tHell, no!!!\n"
                   "0.0\tI hate this stuff\n"
                   "1.0\tLekker!!!\n"
                   "0.0\tBoring, boring, boring\n",
          .devIn = "Great stuff!\n"
                   "Boring stuff\n"
                   "That's good\n",
          .devExpected = "1.0\n"
                         "0.0\n"
                         "1.0\n",
          .testIn = "That's great, ha, ha, I love it!\n"
                    "Super-duper!!\n"
                    "That is incredibly boring.\n",
          .testExpected = "1.0\n"
                          "1.0\n"
                          "0.0\n",
          .inHeader = ColumnNames{"Text"},
          .outHeader = ColumnNames{"Probability"}};
}

// ---- names tagged in BIO with their normal forms ----

SampleChallengeData nameNormalizationSample() {
  return {.train = "O O O B-surname/BOND O B-firstname/JAMES B-surname/BOND\tMy name is Bond , James Bond\n"
                   "O O O O O\tThere is no name here\n"
                   "B-firstname/LUDWIG B-surname/VAN I-surname/BEETHOVEN\tLudwig van Beethofen\n",
          .devIn = "Jan and Zofia\n"
                   "Mr Jan Kowalski\n",
          .devExpected = "B-firstname/JAN O B-firstname/ZOFIA\n"
                         "O B-firstname/JAN B-surname/KOWALSKI\n",
          .testIn = "Zofia Kowalsky\n"
                    "No name here\n",
          .testExpected = "B-firstname/ZOFIA B-surname/KOWALSKI\n"
                          "O O O\n",
          .inHeader = ColumnNames{"Text"},
          .outHeader = ColumnNames{"BIOOutput"}};
}

// ---- a part-of-speech tag per token; "*" marks a token that is not scored ----

SampleChallengeData tokenTagsSample() {
  // Tags pair with tokens by position, so an unscored token keeps its place with a star. "Jane has
  // a cat" gives N V * N: four tokens, three of them scored. Dropping the star would put the last
  // N on "a".
  return {.train = "* V N\tI like cats\n"
                   "* * V * N\tI can see the rainbow\n",
          .devIn = "The cats on the mat\n"
                   "Jane has a cat\n",
          .devExpected = "* N * * N\n"
                         "N V * N\n",
          .testIn = "I have cats\n"
                    "I know\n",
          .testExpected = "* V N\n"
                          "* V\n",
          .inHeader = ColumnNames{"TokenizedText"},
          .outHeader = ColumnNames{"PartsOfSpeech"}};
}

// ---- part-of-speech tags with their 1-based inclusive character spans ----

SampleChallengeData segmentTagsSample() {
  // Spans count characters, not tokens, so a tag can cover part of a word. In "The student's
  // smart" the noun is 5-11 and the verb 12-13, the apostrophe and s directly after it; the spaces
  // at 4 and 14 belong to no span. In "Mary's dog is nice" the same ending stays inside the noun,
  // 1-6.
  return {.train = "Art:1-3 N:5-11 V:12-13 A:15-19\tThe student's smart\n"
                   "N:1-6 N:8-10 V:12-13 A:15-18\tMary's dog is nice\n",
          .devIn = "John is smart\n"
                   "Jane's intelligent\n",
          .devExpected = "N:1-4 V:6-7 A:9-13\n"
                         "N:1-4 V:6-7 A:9-19\n",
          .testIn = "Mark's cat is old\n"
                    "Anna is young\n",
          .testExpected = "N:1-6 N:8-10 V:12-13 A:15-17\n"
                          "N:1-4 V:6-7 A:9-13\n",
          .inHeader = ColumnNames{"Segment"},
          .outHeader = ColumnNames{"PartsOfSpeech"}};
}

// ---- persons, first names and surnames with the numbers of their tokens ----

SampleChallengeData nameComponentsSample() {
  return {.train = "person/3,4,5 first-name/4 surname/5\tI know Mr John Smith\n"
                   "person/1,3 first-name/1 surname/3\tJohn bloody Smith\n"
                   "first-name/1 firstname/3\tJohn and John\n",
          .devIn = "Mary Jones is here\n"
                   "I see him\n"
                   "Jane\n",
          .devExpected = "person/1,2 first-name/1 surname/2\n"
                         "\n"
                         "first-name/1\n",
          .testIn = "Ann bloody Brown\n"
                    "Nobody is there\n"
                    "I saw Tom\n",
          .testExpected = "person/1,3 first-name/1 surname/3\n"
                          "\n"
                          "first-name/3\n",
          .inHeader = ColumnNames{"Text"},
          .outHeader = ColumnNames{"Entities"}};
}

// ---- the emotions a sentence expresses: none, one or several ----

SampleChallengeData emotionsSample() {
  // Spaces separate the labels and a TAB ends them, so a training line has two fields however many
  // emotions it carries: "SADNESS HATE" is one field with two labels.
  return {.train = "HATE\tI hate you!\n"
                   "LOVE HATE\tLove and hate\n"
                   "SADNESS\tI am sad\n"
                   "SADNESS HATE\tI am so sad and hateful\n",
          .devIn = "I am in love\n"
                   "I am a sad hater\n",
          .devExpected = "LOVE\n"
                         "SADNESS LOVE\n",
          .testIn = "I am very sad\n"
                    "I hate\n",
          .testExpected = "SADNESS\n"
                          "HATE\n",
          .inHeader = ColumnNames{"Utterance"},
          .outHeader = ColumnNames{"Emotion"}};
}

// ---- numbers written in digits and in words, marked by character spans ----

SampleChallengeData markingNumbersSample() {
  return {.train = "indigits:8\tI have 3 daughters\n"
                   "indigits:1-2 indigits:9-12\t12 July 1812\n"
                   "inwords:11-13\tI can see two dogs\n",
          .devIn = "I have two kids\n"
                   "7 April 2003\n",
          .devExpected = "inwords:8-10\n"
                         "indigits:1 indigits:9-12\n",
          .testIn = "Nothing\n"
                    "Four sides\n",
          .testExpected = "\n"
                          "inwords:1-4\n",
          .inHeader = ColumnNames{"Text"},
          .outHeader = ColumnNames{"NamesFound"}};
}

}  // namespace

// Each metric kind must match an overload. There is no catch-all, so a new kind fails to compile
// until it is given a sample or an explicit std::nullopt. The return types are spelled out because
// std::visit needs the same type from every overload, and the builders return a plain struct. Mean
// calls this function again on its inner metric, which must be set; nested means unwrap until
// another kind is reached, and a Mean over FLC-F therefore has no sample.
std::optional<SampleChallengeData> sampleChallengeData(const Metric& metric) {
  // The cast at the end of the call presents the metric as its variant base, so the visit works on
  // the alternatives themselves.
  return std::visit(
      support::Overloaded{
          []<typename M>
            requires OneOf<M, RMSE, MSE, Pearson, Spearman, MAE, SMAPE>
          (const M&) -> Sample { return planetsSample(); },
          []<typename M>
            requires OneOf<M, BLEU, WER>
          (const M&) -> Sample { return translationSample(); },
          [](const GLEU&) -> Sample { return gleuSample(); },
          [](const CER&) -> Sample { return ocrSample(); },
          [](const Accuracy&) -> Sample { return weatherSample(); },
          [](const ClippEU&) -> Sample { return clippingSample(); },
          [](const FMeasure&) -> Sample { return seismicSample(); },
          [](const MacroFMeasure&) -> Sample { return firstNamesSample(); },
          [](const NMI&) -> Sample { return proverbsSample(); },
          []<typename M>
            requires OneOf<M, LogLossHashed, LikelihoodHashed>
          (const M&) -> Sample { return languageModelSample(); },
          [](const CharMatch&) -> Sample { return spellingSample(); },
          [](const MAP&) -> Sample { return polishWordsSample(); },
          []<typename M>
            requires OneOf<M, LogLoss, Likelihood>
          (const M&) -> Sample { return sentimentSample(); },
          []<typename M>
            requires OneOf<M, BIOF1, BIOF1Labels>
          (const M&) -> Sample { return nameNormalizationSample(); },
          [](const TokenAccuracy&) -> Sample { return tokenTagsSample(); },
          [](const SegmentAccuracy&) -> Sample { return segmentTagsSample(); },
          []<typename M>
            requires OneOf<M, MultiLabelFMeasure, ProbabilisticMultiLabelFMeasure>
          (const M&) -> Sample { return nameComponentsSample(); },
          []<typename M>
            requires OneOf<M, MultiLabelLogLoss, MultiLabelLikelihood>
          (const M&) -> Sample { return emotionsSample(); },
          []<typename M>
            requires OneOf<M, SoftFMeasure, ProbabilisticSoftFMeasure>
          (const M&) -> Sample { return markingNumbersSample(); },
          [](const Soft2DFMeasure&) -> Sample { return softClippingSample(); },
          // FLC-F reads annotations, which none of the samples holds.
          [](const FLCFMeasure&) -> Sample { return std::nullopt; },
          [](const Mean& mean) -> Sample { return sampleChallengeData(*mean.innerMetric); },
      },
      static_cast<const Metric::variant&>(metric));
}

std::string_view testExpectedContents(const Metric& metric) {
  const std::optional<SampleChallengeData> sample = sampleChallengeData(metric);
  // Having no sample is a caller's mistake here, not a result to pass on, and the message names
  // the metric. A Mean over a metric without a sample ends here too.
  if (!sample) support::fatal("no sample challenge for " + showMetric(metric));
  // The local sample is destroyed on return, but the view stays valid because it refers to a
  // string literal. A text built at run time would leave the caller with a dangling view.
  return sample->testExpected;
}

// The text starts with an empty line and has one pattern per line after it. The view refers to a
// literal, so callers may keep it.
std::string_view gitignoreContents() {
  return "\n"
         "*~\n"
         "*.swp\n"
         "*.bak\n"
         "*.pyc\n"
         "*.o\n"
         ".DS_Store\n"
         ".token\n";
}

}  // namespace vantu
