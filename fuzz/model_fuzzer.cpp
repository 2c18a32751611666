// The model file of --infer: the input is the YAML file, read from a memory file by its
// path. A model that reads must be rendered (as --train writes it) into a file that
// reads back as the same model.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "fuzz_input.hpp"
#include "vantu/challenge/model.hpp"

namespace {

using namespace vantu;

// The model in a memory file, read back by its path.
SimpleMixEnsembleModel readFromMemory(std::string_view text) {
  const fuzz::MemoryFile file(text);
  return readModelFile(file.path());
}

bool sameRules(const SimpleMixEnsembleModel& a, const SimpleMixEnsembleModel& b) {
  if (a.simpleMixEnsembleRules.size() != b.simpleMixEnsembleRules.size()) return false;
  for (std::size_t i = 0; i < a.simpleMixEnsembleRules.size(); ++i) {
    const SimpleMixEnsembleModelRule& x = a.simpleMixEnsembleRules[i];
    const SimpleMixEnsembleModelRule& y = b.simpleMixEnsembleRules[i];
    if (x.ruleRegex.pattern() != y.ruleRegex.pattern() || x.ruleOut != y.ruleOut) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<SimpleMixEnsembleModel> model;
  fuzz::ignoringInputErrors([&] { model = readFromMemory(fuzz::inputText(data, size)); });
  if (!model) return 0;
  const std::string rendered = renderModel(*model);
  try {
    fuzz::require(sameRules(readFromMemory(rendered), *model), "a rendered model reads back as itself");
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "the rendered model does not read back: %s\n", error.what());
    std::abort();
  }
  return 0;
}
