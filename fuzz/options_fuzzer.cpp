// The words of config.txt and the option parser: with an even first byte the rest is the
// text of a config.txt, cut into words as the program cuts it; with an odd one every line
// is one word of a command line. The words are parsed (nothing is run); a failure is
// rendered, and a parse that succeeds has its evaluation schemes read.

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "data/cartesian_strings.hpp"
#include "fuzz_input.hpp"
#include "support/utf8.hpp"
#include "vantu/cli/config_file.hpp"
#include "vantu/cli/options_parser.hpp"
#include "vantu/metrics/log_loss_hashed.hpp"
#include "vantu/vantu_exception.hpp"

namespace {

using namespace vantu;

constexpr std::size_t kMostSchemesRead = 64;

std::vector<std::string> wordsOf(std::string_view text, bool configText) {
  if (configText) return configWords(support::sanitizeUtf8(text));
  std::vector<std::string> words;
  for (std::string_view word : fuzz::partsOf(text)) words.emplace_back(word);
  return words;
}

// Whether the braces of the words stand for few schemes: a run of many is slow, not faulty.
bool fewSchemes(const std::vector<std::string>& words) {
  std::size_t total = 0;
  for (const std::string& word : words) {
    try {
      total += std::min(cartesianExpansionCount(word), kMostSchemesRead + 1);
    } catch (const UnclosedBraceError&) {
    }
  }
  return total <= kMostSchemesRead;
}

// The schemes of the run, as the commands read them (each may fail with its own error).
void readSchemes(const VantuSpecification& specification) {
  fuzz::ignoringInputErrors<HashedBitCountError>([&] {
    const std::size_t count = specification.metrics.size();
    for (std::size_t i = 0; i < count && i < kMostSchemesRead; ++i) {
      const EvaluationScheme& scheme = specification.metrics.at(i);
      (void)scheme.metric();
      (void)scheme.operations();
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::inputText(data, size);
  const bool configText = fuzz::takeByte(text) % 2 == 0;
  const std::vector<std::string> words = wordsOf(text, configText);
  fuzz::ignoringInputErrors<VantuException>([&] {
    (void)takenOptions(words);
    const OptionsParseResult parsed = parseOptions(words);
    if (const auto* failure = std::get_if<support::ParseFailure>(&parsed)) {
      (void)failure->render("vantu");
      return;
    }
    if (fewSchemes(words)) readSchemes(std::get<VantuOptions>(parsed).specification);
  });
  return 0;
}
