// Feature extraction under --filter: the items of a line-by-line run (or the pairs of a
// diff) cut into factors of every kind and filtered by a feature text. The filter takes
// short cuts (only the fields whose namespace begins the text are cut; Cartesian pairs
// are matched by their two halves, never formed); it must pass exactly the items that
// the plain way passes: every item's line factors formed (its unary factors, then with
// --cartesian the pairs of its factors that are frequent over all items) and rendered,
// an item passing when one of the texts is the feature text. An item whose extraction
// fails (a reference pointer past its reference's end) ends the run there, after the
// items before it, or before any item with --cartesian.
//
// The input: byte 0 holds the extraction switches (bit 0 word shapes, 1 bigrams, 2
// numerical features, 3 --cartesian, bits 4-6 the tokenizer, none or one of the four)
// and, in bit 7, whether the feature text is the text of one of the items' own line
// factors or a near miss of it (chosen by byte 2) rather than line 0; byte 1 holds --min-frequency (bits
// 0-1), --min-cartesian-frequency (bits 2-3, given when bit 4 is set), the references
// (bit 5: reference 1 is "hello world", 2 "zażółć") and whether the items are the pairs
// of a diff (bit 6). After byte 2, line 0 is a feature text, line 1 the input header's
// TAB-separated names (none when empty), and every three lines after them an item's
// input, expected and output texts.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "vantu/features/factor_sets.hpp"
#include "vantu/features/feature_filter.hpp"
#include "vantu/features/text_forms.hpp"
#include "vantu/scoring/stream_stages.hpp"
#include "vantu/vantu_exception.hpp"

namespace {

using namespace vantu;

// Beyond this many existential factors in an item, its pairs are too many to form one by one.
constexpr std::size_t kMostFactorsPaired = 64;

struct Run {
  FactorExtraction extraction;
  References references;
  bool pairs = false;
  bool featureFromFactors = false;
  std::uint8_t featureChoice = 0;
  std::string featureText;
  std::vector<LineRecord> records;
};

std::optional<Tokenizer> tokenizerOf(unsigned choice) {
  switch (choice % 5) {
    case 1:
      return Tokenizer::Minimalistic;
    case 2:
      return Tokenizer::V13a;
    case 3:
      return Tokenizer::V14International;
    case 4:
      return Tokenizer::CharacterByCharacter;
    default:
      return std::nullopt;
  }
}

Run runOf(std::string_view text) {
  Run run;
  const std::uint8_t switches = fuzz::takeByte(text);
  const std::uint8_t settings = fuzz::takeByte(text);
  run.featureChoice = fuzz::takeByte(text);
  BlackBoxDebuggingOptions& options = run.extraction.options;
  options.wordShapes = switches & 1;
  options.bigrams = switches & 2;
  options.numericalFeatures = switches & 4;
  options.cartesian = switches & 8;
  run.extraction.tokenizer = tokenizerOf((switches >> 4) & 7);
  run.featureFromFactors = switches & 0x80;
  options.minFrequency = settings & 3;
  if (settings & 0x10) options.minCartesianFrequency = mpz_class((settings >> 2) & 3);
  if (settings & 0x20) {
    run.references.texts.emplace(1, ReferenceText("hello world"));
    run.references.texts.emplace(2, ReferenceText("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87"));
  }
  run.pairs = settings & 0x40;

  const std::vector<std::string_view> lines = fuzz::partsOf(text);
  run.featureText = fuzz::partAt(lines, 0);
  if (const std::string_view names = fuzz::partAt(lines, 1); !names.empty()) {
    const std::string validNames = support::sanitizeUtf8(names);
    std::vector<std::string> columns;
    for (const std::string_view name : fuzz::partsOf(validNames, '\t')) columns.emplace_back(name);
    run.extraction.inputHeader = TabularHeader::fromNames(std::move(columns));
  }
  for (std::size_t i = 2; i < lines.size(); i += 3) {
    run.records.push_back(LineRecord{support::sanitizeUtf8(lines[i]), support::sanitizeUtf8(fuzz::partAt(lines, i + 1)),
                                     support::sanitizeUtf8(fuzz::partAt(lines, i + 2)), i / 3 + 1, 0.0});
  }
  return run;
}

// What the plain way gives: the items that pass, then the failure, if any.
struct Expected {
  std::vector<std::size_t> passing;
  bool fails = false;
};

// The texts of every item's line factors, as far as the items cut; nothing when an item's
// pairs are too many to form.
std::optional<std::vector<std::vector<std::string>>> lineFactorTexts(const Run& run, const FactorExtraction& extraction,
                                                                     bool& fails) {
  std::vector<LineWithPeggedFactors> lines;
  FactorCountMap counts;
  for (const LineRecord& record : run.records) {
    LineWithPeggedFactors line;
    try {
      appendRecordFactors(extraction, viewOf(record), line.factors);
    } catch (const VantuException&) {
      fails = true;
      break;
    }
    countExistentialFactors(line.factors, counts);
    lines.push_back(std::move(line));
  }
  const BlackBoxDebuggingOptions& options = extraction.options;
  const bool cartesian = options.cartesian && !fails;
  const ExistentialFactorSet frequent =
      cartesian ? frequentExistentialFactors(counts, cartesianFrequencyThreshold(options)) : ExistentialFactorSet{};
  std::vector<std::vector<std::string>> texts;
  for (LineWithPeggedFactors& line : lines) {
    if (cartesian && frequentFactorsOf(line.factors, frequent).size() > kMostFactorsPaired) return std::nullopt;
    const LineWithFactors lifted =
        cartesian ? withCartesianFactors(std::move(line), frequent) : withUnaryFactors(std::move(line));
    std::vector<std::string>& itemTexts = texts.emplace_back();
    for (const LineFactor& factor : lifted.factors) itemTexts.push_back(renderLineFactor(factor));
  }
  return texts;
}

// A near miss of a factor's text: the text itself (choices 0 and 1), its two halves
// around the first Cartesian separator swapped (2), or the text without its last byte (3).
std::string nearMiss(const std::string& text, std::uint8_t choice) {
  switch (choice % 4) {
    case 2: {
      const std::size_t separator = text.find(cartesianSeparatorText);
      if (separator == std::string::npos) return text;
      return text.substr(separator + cartesianSeparatorText.size()) + std::string(cartesianSeparatorText) +
             text.substr(0, separator);
    }
    case 3:
      return text.substr(0, text.empty() ? 0 : text.size() - 1);
    default:
      return text;
  }
}

// The text of one of the items' line factors (by the choice's upper bits), or its near miss.
void chooseFeatureText(Run& run, const std::vector<std::vector<std::string>>& texts) {
  const std::size_t count = std::accumulate(texts.begin(), texts.end(), std::size_t{0},
                                            [](std::size_t sum, const auto& item) { return sum + item.size(); });
  if (count == 0) return;
  std::size_t index = (run.featureChoice >> 2) % count;
  for (const std::vector<std::string>& item : texts) {
    if (index < item.size()) {
      run.featureText = nearMiss(item[index], run.featureChoice);
      return;
    }
    index -= item.size();
  }
}

// The chosen feature text, and what the plain way does with it.
std::optional<Expected> expectedRun(Run& run, const FactorExtraction& extraction) {
  Expected expected;
  const auto texts = lineFactorTexts(run, extraction, expected.fails);
  if (!texts) return std::nullopt;
  if (run.featureFromFactors) chooseFeatureText(run, *texts);
  if (expected.fails && extraction.options.cartesian) return expected;
  for (std::size_t i = 0; i < texts->size(); ++i) {
    if (std::find((*texts)[i].begin(), (*texts)[i].end(), run.featureText) != (*texts)[i].end()) {
      expected.passing.push_back(i);
    }
  }
  return expected;
}

template <typename Element, typename View>
support::StreamPtr<View> streamOf(std::vector<Element> elements, View (*view)(const Element&)) {
  std::vector<std::size_t> order(elements.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  return std::make_unique<ListStream<Element, View>>(std::move(elements), std::move(order), view);
}

RecordNumber lineNumberOf(const LineRecordView& record) { return record.lineNumber; }
RecordNumber lineNumberOf(const RecordPairView& pair) { return pair.second.lineNumber; }

// The items that the filter passes, by their number from 0, and whether it failed then.
template <typename View>
Expected filtered(support::StreamPtr<View> stream) {
  Expected got;
  try {
    while (const std::optional<View> item = stream->next()) got.passing.push_back(lineNumberOf(*item) - 1);
  } catch (const VantuException&) {
    got.fails = true;
  }
  return got;
}

// One thread, so that a run is repeatable; the threaded filter is compared with one thread
// by the unit and end-to-end tests.
constexpr unsigned kOneThread = 1;

Expected filteredRun(const Run& run) {
  const std::optional<std::string> featureText = run.featureText;
  if (!run.pairs) {
    FactorExtraction extraction = run.extraction;
    extraction.references = &run.references;
    return filtered(filterItemsByFeature(featureText, extraction,
                                         streamOf(run.records, static_cast<LineRecordView (*)(const LineRecord&)>(viewOf)),
                                         kOneThread));
  }
  std::vector<RecordPair> pairs;
  for (const LineRecord& record : run.records) pairs.push_back(RecordPair{LineRecord{"", "", "", 0, 0.0}, record});
  return filtered(filterPairsByFeature(featureText, run.extraction,
                                       streamOf(std::move(pairs), static_cast<RecordPairView (*)(const RecordPair&)>(viewOf)),
                                       kOneThread));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run = runOf(fuzz::inputText(data, size));
  FactorExtraction plain = run.extraction;
  if (!run.pairs) plain.references = &run.references;  // a diff resolves no pointers
  const std::optional<Expected> expected = expectedRun(run, plain);
  const Expected got = filteredRun(run);
  if (!expected) return 0;
  fuzz::require(got.passing == expected->passing, "the filter passes the items whose line factors have the text");
  fuzz::require(got.fails == expected->fails, "the filter fails where the extraction fails");
  return 0;
}
