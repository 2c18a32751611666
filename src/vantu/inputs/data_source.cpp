#include "vantu/inputs/data_source.hpp"

#include <algorithm>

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

bool isWordBreak(char c) { return c == ' ' || c == '\t' || c == ':'; }

void addWordFeatures(std::set<std::string>& features, const std::string& prefix, std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && isWordBreak(text[position])) ++position;
    std::size_t start = position;
    while (position < text.size() && !isWordBreak(text[position])) ++position;
    if (position > start) features.insert(prefix + std::string(text.substr(start, position - start)));
  }
}

}  // namespace

std::string unchangedText(const std::string& text) { return text; }

bool leavesTextsUnchanged(const TextPreprocessing& preprocess) {
  if (!preprocess) return true;
  using Function = std::string (*)(const std::string&);
  const Function* function = preprocess.target<Function>();
  return function != nullptr && *function == &unchangedText;
}

std::string filterFeatureText(const std::string& operationText) {
  std::string text = operationText;
  std::replace(text.begin(), text.end(), ']', '>');
  std::replace(text.begin(), text.end(), '[', '<');
  return text;
}

Filter filterFromFeatureFilterTexts(const std::optional<TabularHeader>& inHeader,
                                    const std::vector<std::string>& operationTexts) {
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

std::set<std::string> lineFeatures(const std::optional<TabularHeader>& inHeader,
                                   const TargetRecord& record) {
  std::set<std::string> features;
  addWordFeatures(features, "exp:", featureItemText(record.expected));
  std::string inputText = featureItemText(record.input);
  std::vector<std::string_view> columns = support::splitAt(inputText, '\t');
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string column;
    if (inHeader) {
      const std::vector<std::string>& names = inHeader->columnNames();
      if (i >= names.size()) break;
      column = names[i];
    } else {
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
      return std::includes(features.begin(), features.end(), byFeatures.filterFeatures.begin(),
                           byFeatures.filterFeatures.end());
    }
  };
  return std::visit(Visitor{record}, filter);
}

}  // namespace vantu
