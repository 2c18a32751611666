// Header files (--in-header, --out-header): the first byte picks the chunk size of the
// data; up to the first NUL byte the rest is the header file, read from a memory file by
// its path; after it come the data lines. The header's names are the TAB-separated fields
// of its first line (an empty file, or a first line that is not UTF-8, fails at every
// use alike); the header step drops the data's first line exactly when its first field
// is the first name. Each data line, as the input, expected and output text of an item,
// then has the same word features in an evaluation's feature filter as in the factors of
// the black-box commands, the columns named by the header, and numbered without one.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/sources/header.hpp"
#include "fuzz_input.hpp"
#include "support/line_stream.hpp"
#include "support/utf8.hpp"
#include "vantu/features/factor_extraction.hpp"
#include "vantu/features/text_forms.hpp"
#include "vantu/inputs/data_source.hpp"

namespace {

using namespace vantu;

// The names of a header file, or the start of the message of its failure.
using ExpectedHeader = std::variant<std::vector<std::string>, std::string>;

ExpectedHeader expectedHeader(std::string_view file) {
  if (file.empty()) return std::string("Empty header file");
  const std::string_view line = file.substr(0, file.find('\n'));
  if (!support::isValidUtf8(line)) return std::string("Invalid UTF-8 in header file");
  std::vector<std::string> names;
  for (const std::string_view name : fuzz::partsOf(line, '\t')) names.emplace_back(name);
  return names;
}

// Whether the header gives the expected names, or fails with the expected message.
bool readsAsExpected(const TabularHeader& header, const ExpectedHeader& expected) {
  try {
    const std::vector<std::string>& names = header.columnNames();
    return std::holds_alternative<std::vector<std::string>>(expected) &&
           names == std::get<std::vector<std::string>>(expected);
  } catch (const support::InputError& error) {
    return std::holds_alternative<std::string>(expected) &&
           std::string_view(error.what()).starts_with(std::get<std::string>(expected));
  }
}

std::vector<std::string> linesThroughStep(const std::optional<TabularHeader>& header, std::string_view data,
                                          std::size_t chunkSize) {
  support::LineStreamPtr lines = processHeader(
      header, std::make_unique<support::LineReader>(support::bytesFromString(std::string(data), "data", chunkSize)));
  std::vector<std::string> read;
  while (const std::optional<std::string_view> line = lines->next()) read.emplace_back(*line);
  return read;
}

void checkHeaderStep(const TabularHeader& header, const ExpectedHeader& expected, std::string_view data,
                     std::size_t chunkSize) {
  std::vector<std::string_view> lines = fuzz::partsOf(data);
  if (lines.back().empty()) lines.pop_back();
  const auto* names = std::get_if<std::vector<std::string>>(&expected);
  try {
    const std::vector<std::string> passed = linesThroughStep(header, data, chunkSize);
    fuzz::require(names != nullptr, "a header that fails stops the step");
    const bool dropsFirst = !lines.empty() && lines.front().substr(0, lines.front().find('\t')) == names->front();
    fuzz::require(std::equal(passed.begin(), passed.end(), lines.begin() + (dropsFirst ? 1 : 0), lines.end()),
                  "the step drops the header line alone");
  } catch (const support::InputError&) {
    fuzz::require(names == nullptr, "the step fails only for a header that fails");
  }
}

// The word features of the two feature extractions, for one line as every text of an item.
void checkSameWordFeatures(const std::optional<TabularHeader>& header, const std::string& line) {
  const auto item = [&] { return SourceItem<ItemTarget>(Got<ItemTarget>{RawItemTarget{line}}); };
  const std::set<std::string> filterFeatures = lineFeatures(header, TargetRecord{item(), item(), item()});
  const FactorExtraction extraction{std::nullopt, BlackBoxDebuggingOptions{}, nullptr, header};
  std::vector<PeggedFactor> factors;
  appendItemTextFactors(extraction, line, line, line, factors);
  std::set<std::string> factorTexts;
  for (const PeggedFactor& factor : factors) factorTexts.insert(renderPeggedFactor(factor));
  fuzz::require(filterFeatures == factorTexts, "the feature filter and the factors have the same words");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::inputText(data, size);
  const std::size_t chunkSize = fuzz::takeByte(text) % 16 + 1;
  const std::size_t nul = text.find('\0');
  const std::string_view file = text.substr(0, nul);
  const std::string_view lines = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
  const ExpectedHeader expected = expectedHeader(file);

  const fuzz::MemoryFile memoryFile(file);
  const std::optional<TabularHeader> header = readHeaderFile(memoryFile.path());
  fuzz::require(header.has_value(), "an existing file is a header file");
  fuzz::require(readsAsExpected(*header, expected), "the header's names");
  fuzz::require(readsAsExpected(*header, expected), "the header's names again");
  checkHeaderStep(*header, expected, lines, chunkSize);

  const bool named = std::holds_alternative<std::vector<std::string>>(expected);
  for (const std::string_view line : fuzz::partsOf(lines)) {
    const std::string valid = support::sanitizeUtf8(line);
    checkSameWordFeatures(std::nullopt, valid);
    if (named) checkSameWordFeatures(header, valid);
  }
  return 0;
}
