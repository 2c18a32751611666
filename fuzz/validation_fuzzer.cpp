// The line checks of --validate: the first byte picks a chunk size; the rest is the text
// of a challenge file. Read in chunks of that size, the strict UTF-8 stage must give
// what a whole-text decoding by the table of well-formed sequences gives: the text
// (an unfinished sequence at the very end as one U+FFFD per byte), or the error at the
// first byte that begins no well-formed sequence, naming that byte and its offset. The
// file, read from a memory file by its path, must then fail the first check it breaks,
// in order (empty, not UTF-8, a CARRIAGE RETURN, a line ending in a SPACE), or give its
// lines and whether their numbers of columns vary. Compressed files are only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.hpp"
#include "support/decompress.hpp"
#include "support/line_stream.hpp"
#include "support/strict_utf8.hpp"
#include "support/utf8.hpp"
#include "vantu/challenge/validation_exception.hpp"
#include "vantu/challenge/validation_file_checks.hpp"

namespace {

using namespace vantu;

// The bytes that may follow `lead` as the second of its sequence, and the sequence's length
// (0 for a byte that begins none).
struct SequenceStart {
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
};

SequenceStart sequenceStart(unsigned char lead) {
  if (lead < 0x80) return {1};
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  return {};
}

struct StrictDecoding {
  std::string text;
  std::optional<std::size_t> badOffset;  // of the first byte that begins no sequence
};

StrictDecoding decodeStrictly(std::string_view bytes) {
  StrictDecoding decoding;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const SequenceStart start = sequenceStart(static_cast<unsigned char>(bytes[at]));
    std::size_t formed = start.length == 0 ? 0 : 1;
    while (formed > 0 && formed < start.length && at + formed < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at + formed]);
      const bool fits = formed == 1 ? byte >= start.secondLow && byte <= start.secondHigh : byte >= 0x80 && byte <= 0xBF;
      if (!fits) break;
      ++formed;
    }
    if (formed > 0 && formed < start.length && at + formed == bytes.size()) {
      for (; at < bytes.size(); ++at) support::appendUtf8(decoding.text, support::kReplacementCharacter);
      return decoding;
    }
    if (formed == 0 || formed < start.length) {
      decoding.badOffset = at;
      return decoding;
    }
    decoding.text.append(bytes.substr(at, formed));
    at += formed;
  }
  return decoding;
}

std::string hexByte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

bool namesBadByte(const support::InvalidUtf8& error, std::string_view bytes, std::size_t offset) {
  const std::string_view message = error.what();
  return message.starts_with("Cannot decode byte '\\x" + hexByte(static_cast<unsigned char>(bytes[offset])) + "': ") &&
         message.find(" at offset " + std::to_string(offset) + " ") != std::string_view::npos;
}

void checkStrictStage(std::string_view bytes, std::size_t chunkSize, const StrictDecoding& expected) {
  const support::ByteSourcePtr text = support::strictUtf8(support::bytesFromString(std::string(bytes), "fuzz", chunkSize));
  std::string decoded;
  std::string chunk;
  try {
    while (text->readChunk(chunk)) decoded += chunk;
  } catch (const support::InvalidUtf8& error) {
    fuzz::require(expected.badOffset && namesBadByte(error, bytes, *expected.badOffset), "the error at the bad byte");
    return;
  }
  fuzz::require(!expected.badOffset && decoded == expected.text, "the text of well-formed UTF-8");
}

// What the checks of a file find in its decoded text, in their order.
struct ExpectedSurvey {
  std::optional<std::size_t> failingCase;  // the index of the ValidationExceptionCase
  FileSurvey survey;
};

template <typename Case>
std::size_t caseIndex() {
  return ValidationExceptionCase(Case{}).index();
}

ExpectedSurvey expectedSurvey(const std::string& text) {
  ExpectedSurvey expected;
  std::vector<std::string_view> lines = fuzz::partsOf(text);
  if (lines.back().empty()) lines.pop_back();
  expected.survey.lineCount = lines.size();
  for (const std::string_view line : lines) {
    expected.survey.carriageReturn |= line.find('\r') != std::string_view::npos;
    expected.survey.spaceSuffix |= line.ends_with(' ');
    expected.survey.varyingColumns |= fuzz::partsOf(line, '\t').size() != fuzz::partsOf(lines.front(), '\t').size();
  }
  if (expected.survey.carriageReturn) {
    expected.failingCase = caseIndex<validation::CharacterCRDetected>();
  } else if (expected.survey.spaceSuffix) {
    expected.failingCase = caseIndex<validation::SpaceSuffixDetect>();
  }
  return expected;
}

void checkFile(std::string_view bytes, const StrictDecoding& decoding) {
  const fuzz::MemoryFile file(bytes);
  const bool plain = support::detectCompression(bytes) == support::CompressionFormat::Plain;
  std::optional<ExpectedSurvey> expected;
  if (bytes.empty()) {
    expected = ExpectedSurvey{caseIndex<validation::EmptyFile>(), {}};
  } else if (plain && !decoding.badOffset) {
    expected = expectedSurvey(decoding.text);
  }
  try {
    const FileSurvey survey = checkFileText(file.path());
    if (!plain) return;
    fuzz::require(expected && !expected->failingCase, "a file passes only the checks it passes");
    fuzz::require(survey.lineCount == expected->survey.lineCount && !survey.carriageReturn && !survey.spaceSuffix &&
                      survey.varyingColumns == expected->survey.varyingColumns,
                  "the file's lines and columns");
    try {
      checkColumnCount(file.path(), survey);
      fuzz::require(!survey.varyingColumns, "varying columns fail");
    } catch (const ValidationException& error) {
      fuzz::require(error.exceptionCase().index() == caseIndex<validation::VaryingNumberOfColumns>() &&
                        survey.varyingColumns,
                    "only varying columns fail the column check");
    }
  } catch (const ValidationException& error) {
    fuzz::require(!plain || (expected && expected->failingCase == error.exceptionCase().index()),
                  "the first check the file breaks");
  } catch (const support::InvalidUtf8& error) {
    fuzz::require(!plain || (decoding.badOffset && namesBadByte(error, bytes, *decoding.badOffset)),
                  "the file is not UTF-8 at its bad byte");
  } catch (const support::InputError&) {
    fuzz::require(!plain, "only a compressed file fails to read");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::inputText(data, size);
  const std::size_t chunkSize = fuzz::takeByte(bytes) % 16 + 1;
  const StrictDecoding decoding = decodeStrictly(bytes);
  checkStrictStage(bytes, chunkSize, decoding);
  checkFile(bytes, decoding);
  return 0;
}
