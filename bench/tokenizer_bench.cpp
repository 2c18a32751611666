// Tokenizing one long line with each tokenizer, and many short sentences with 13a.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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

// Ten thousand sentences of 5 to 40 words drawn from a skewed vocabulary, a comma glued
// to about one word in ten and a full stop to the last, as in translation test sets.
const std::vector<std::string>& sentences() {
  static const std::vector<std::string> lines = [] {
    std::uint64_t state = 7;
    const auto next = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return state >> 33;
    };
    std::vector<std::string> made;
    for (int i = 0; i < 10'000; ++i) {
      std::string line;
      const std::uint64_t words = 5 + next() % 36;
      for (std::uint64_t w = 0; w < words; ++w) {
        if (w > 0) line += ' ';
        line += 'w';
        line += std::to_string(next() % (1 + next() % 50'000));
        if (w + 1 == words) line += '.';
        else if (next() % 10 == 0) line += ',';
      }
      made.push_back(std::move(line));
    }
    return made;
  }();
  return lines;
}

void tokenizeLongLine(benchmark::State& state, vantu::Tokenizer tokenizer) {
  const std::string& line = longLine();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantu::tokenize(tokenizer, line));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}

// As the preprocessing of expected and output lines tokenizes them.
void tokenizeSentences(benchmark::State& state, vantu::Tokenizer tokenizer) {
  std::int64_t bytes = 0;
  for (const std::string& line : sentences()) bytes += static_cast<std::int64_t>(line.size());
  for (auto _ : state) {
    for (const std::string& line : sentences()) benchmark::DoNotOptimize(vantu::tokenizeTabSeparated(tokenizer, line));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

BENCHMARK_CAPTURE(tokenizeLongLine, minimalistic, vantu::Tokenizer::Minimalistic);
BENCHMARK_CAPTURE(tokenizeLongLine, v13a, vantu::Tokenizer::V13a);
BENCHMARK_CAPTURE(tokenizeLongLine, v14, vantu::Tokenizer::V14International);
BENCHMARK_CAPTURE(tokenizeLongLine, characterByCharacter, vantu::Tokenizer::CharacterByCharacter);
BENCHMARK_CAPTURE(tokenizeSentences, v13a, vantu::Tokenizer::V13a);

}  // namespace

BENCHMARK_MAIN();
