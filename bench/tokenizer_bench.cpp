// Tokenizing one long line with each tokenizer.

#include <benchmark/benchmark.h>

#include <string>

#include "text/tokenizer.hpp"

namespace {

// About 100 KB of mixed text: words, numbers, ASCII and Unicode punctuation, symbols,
// entities, non-ASCII letters and runs of white space.
const std::string& longLine() {
  static const std::string line = [] {
    const std::string piece =
        "The price, \"as of 12:30\", was $1,000.50 (i.e. 5% off) &amp; don't e-mail me! "
        "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 \u00ABja\u017A\u0144\u00BB \u65E5\u672C\u8A9E\u3002  "
        "x--y\tU.S.A. 3-4 a+b=c \U0001F600 ";
    std::string text;
    while (text.size() < 100'000) text += piece;
    return text;
  }();
  return line;
}

void tokenizeLongLine(benchmark::State& state, vantu::Tokenizer tokenizer) {
  const std::string& line = longLine();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantu::tokenize(tokenizer, line));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}

BENCHMARK_CAPTURE(tokenizeLongLine, minimalistic, vantu::Tokenizer::Minimalistic);
BENCHMARK_CAPTURE(tokenizeLongLine, v13a, vantu::Tokenizer::V13a);
BENCHMARK_CAPTURE(tokenizeLongLine, v14, vantu::Tokenizer::V14International);
BENCHMARK_CAPTURE(tokenizeLongLine, characterByCharacter, vantu::Tokenizer::CharacterByCharacter);

}  // namespace

BENCHMARK_MAIN();
