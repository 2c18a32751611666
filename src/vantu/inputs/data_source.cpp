/*
 * Chains text preprocessing steps and decides which records pass a feature filter. Filter texts
 * are collected from the scheme's operations, rewritten to the spelling of feature texts and kept
 * in a sorted set. For each record checked against such a set, lineFeatures builds the record's
 * own set of word features, and the record passes when it contains the whole filter set. Both
 * sides are compared as plain strings, so the prefixes built here must match the spelling used in
 * filters.
 */
#include "vantu/inputs/data_source.hpp"

#include <algorithm>
#include <utility>

#include "support/thread_scratch.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

// The text of an item for the features: selected JSON texts are joined with TAB here.
std::string featureItemText(const SourceItem<ItemTarget>& item) {
  const auto* got = std::get_if<Got<ItemTarget>>(&item);
  if (got == nullptr) return std::string();
  struct Visitor {
    std::string operator()(const RawItemTarget& raw) const { return raw.text; }
    std::string operator()(const PartiallyParsedItemTarget& partial) const {
      std::string text;
      for (std::size_t i = 0; i < partial.texts.size(); ++i) {
        if (i > 0) text += '\t';
        text += partial.texts[i];
      }
      return text;
    }
  };
  return std::visit(Visitor{}, got->item);
}

// The same separators as in field_texts_detail::forEachSeparatedPiece; the two must agree for
// filters to see the words that features are made of.
bool isWordBreak(char c) { return c == ' ' || c == '\t' || c == ':'; }

void addWordFeatures(std::set<std::string>& features, const std::string& prefix, std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && isWordBreak(text[position])) ++position;
    std::size_t start = position;
    while (position < text.size() && !isWordBreak(text[position])) ++position;
    // position equals start when the text ends in separators, and no feature with an empty word
    // may be added then. Repeated words collapse in the set.
    if (position > start) features.insert(prefix + std::string(text.substr(start, position - start)));
  }
}

}  // namespace

TextPreprocessing::TextPreprocessing(Step step) { steps_.push_back(std::move(step)); }

// Returns a new chain in which `first` runs before the present steps; this object is left as it
// was.
TextPreprocessing TextPreprocessing::after(Step first) const {
  TextPreprocessing result;
  result.steps_.reserve(steps_.size() + 1);
  result.steps_.push_back(std::move(first));
  result.steps_.insert(result.steps_.end(), steps_.begin(), steps_.end());
  return result;
}

// The steps take turns writing into `out` and the thread's spare buffer, starting with
// the one that makes the last step write into `out`. No step applies a preprocessing, so
// the spare is never in use twice.
void TextPreprocessing::apply(std::string_view text, std::string& out) const {
  if (steps_.empty()) {
    out.assign(text);
    return;
  }
  std::string& spare = support::threadScratch<std::string, TextPreprocessing>();
  // Steps alternate between the buffers, so the parity of their count fixes the start. Three steps
  // write out, spare, out; two write spare, out.
  std::string* written = steps_.size() % 2 == 1 ? &out : &spare;
  std::string* other = written == &out ? &spare : &out;
  // With an odd number of steps this one reads `text` while it writes `out`, so callers should not
  // pass a view into `out`.
  steps_.front()(text, *written);
  for (std::size_t i = 1; i < steps_.size(); ++i) {
    std::swap(written, other);
    steps_[i](*other, *written);
  }
  // Let go of the room of a line much longer than usual.
  constexpr std::size_t kSpareKept = 1 << 20;
  // Swapping with a temporary gives the memory back, whereas clear() would keep the capacity. The
  // limit is 1 << 20, or 1048576 bytes.
  if (spare.capacity() > kSpareKept) std::string().swap(spare);
}

std::string TextPreprocessing::operator()(std::string_view text) const {
  std::string out;
  apply(text, out);
  return out;
}

bool leavesTextsUnchanged(const TextPreprocessing& preprocess) { return preprocess.leavesTextsUnchanged(); }

// Lets a filter be written with square brackets: "in[2]:dog" becomes "in<2>:dog", the form that
// lineFeatures produces.
std::string filterFeatureText(const std::string& operationText) {
  std::string text = operationText;
  std::replace(text.begin(), text.end(), ']', '>');
  std::replace(text.begin(), text.end(), '[', '<');
  return text;
}

Filter filterFromFeatureFilterTexts(const std::optional<TabularHeader>& inHeader,
                                    const std::vector<std::string>& operationTexts) {
  // An empty list becomes NoFilter, so passesFilter can accept records without building their
  // features.
  if (operationTexts.empty()) return NoFilter{};
  FilterByFeatures filter{inHeader, {}};
  for (const std::string& text : operationTexts) filter.filterFeatures.insert(filterFeatureText(text));
  return filter;
}

namespace {

std::vector<std::string> featureFilterTexts(const EvaluationScheme& scheme) {
  std::vector<std::string> texts;
  for (const PreprocessingOperation& operation : scheme.operations()) {
    if (const auto* filter = std::get_if<FeatureFilter>(&operation)) texts.push_back(filter->feature);
  }
  return texts;
}

}  // namespace

bool hasFeatureFilter(const EvaluationScheme& scheme) { return !featureFilterTexts(scheme).empty(); }

Filter filterForScheme(const std::optional<TabularHeader>& inHeader, const EvaluationScheme& scheme) {
  return filterFromFeatureFilterTexts(inHeader, featureFilterTexts(scheme));
}

// Collects single words only, with no shapes, bigrams or numerical forms, so a filter that asks
// for one of those finds no match here through its own form.
std::set<std::string> lineFeatures(const std::optional<TabularHeader>& inHeader,
                                   const TargetRecord& record) {
  std::set<std::string> features;
  addWordFeatures(features, "exp:", featureItemText(record.expected));
  std::string inputText = featureItemText(record.input);
  // The columns are views into inputText, which is why that text is held in a named variable until
  // the loop is done.
  std::vector<std::string_view> columns = support::splitAt(inputText, '\t');
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string column;
    if (inHeader) {
      const std::vector<std::string>& names = inHeader->columnNames();
      // Columns beyond the header have no name to build a prefix from, so they add no features.
      if (i >= names.size()) break;
      column = names[i];
    } else {
      // Without a header the columns count from 1: the word cat in the second column gives
      // "in<2>:cat".
      column = std::to_string(i + 1);
    }
    addWordFeatures(features, "in<" + column + ">:", columns[i]);
  }
  addWordFeatures(features, "out:", featureItemText(record.output));
  return features;
}

bool passesFilter(const Filter& filter, const TargetRecord& record) {
  struct Visitor {
    const TargetRecord& record;
    bool operator()(const NoFilter&) const { return true; }
    bool operator()(const FilterByFeatures& byFeatures) const {
      std::set<std::string> features = lineFeatures(byFeatures.filterInHeader, record);
      // std::includes needs both ranges sorted in the same order, which two std::set<std::string>
      // provide. All filter features must be present: {"exp:dog", "out:cat"} rejects a record that
      // has just "exp:dog".
      return std::includes(features.begin(), features.end(), byFeatures.filterFeatures.begin(),
                           byFeatures.filterFeatures.end());
    }
  };
  return std::visit(Visitor{record}, filter);
}

}  // namespace vantu
