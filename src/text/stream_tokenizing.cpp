#include "text/stream_tokenizing.hpp"

#include <string>
#include <utility>

#include "support/results_output.hpp"

namespace vantu {

NoTokenizerError::NoTokenizerError()
    : std::runtime_error("a tokenizer must be specified with --tokenizer option") {}

void tokenizeStream(std::optional<Tokenizer> tokenizer, support::ByteSourcePtr input, std::ostream& out) {
  if (!tokenizer) throw NoTokenizerError();
  support::LineReader lines(std::move(input));
  // Every tokenizer reads bad UTF-8 bytes as U+FFFD, so the raw line goes in as it is.
  std::string tokenized;
  while (const std::optional<std::string_view> line = lines.next()) {
    tokenizeInto(*tokenizer, *line, tokenized);
    out.write(tokenized.data(), static_cast<std::streamsize>(tokenized.size()));
    out.put('\n');
    support::checkResultsWritten(out);
  }
  support::flushResults(out);
}

}  // namespace vantu
