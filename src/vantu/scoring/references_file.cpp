/*
 * Loads a references file into a map from integer id to text, and finds characters by position
 * within such a text. The reader takes one decoded line at a time, checks its TABs, parses the id
 * and stores the text. Each text is indexed once on construction, and byteOf relies on that index
 * afterwards.
 */
#include "vantu/scoring/references_file.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "support/big_integer.hpp"
#include "support/line_stream.hpp"
#include "support/utf8.hpp"
#include "vantu/evaluation/evaluation_context.hpp"
#include "vantu/inputs/line_source.hpp"
#include "vantu/scoring/row_texts.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {

namespace {

[[noreturn]] void throwBadReferenceLine(const std::string& path, RecordNumber lineNumber, const std::string& what) {
  throw VantuException(failure::OtherException{"Line " + std::to_string(lineNumber) + " of the references file `" +
                                               path + "`: " + what});
}

}  // namespace

ReferenceText::ReferenceText(std::string text) : text_(std::move(text)) {
  if (support::isAscii(text_)) {
    length_ = text_.size();
    return;
  }
  for (std::size_t position = 0; position < text_.size(); support::decodeUtf8At(text_, position)) {
    // Tested before the count goes up, so the mark is the byte where character length_ begins.
    if (length_ % kMarkSpacing == 0) marks_.push_back(position);
    ++length_;
  }
}

std::size_t ReferenceText::byteOf(std::size_t position) const {
  if (marks_.empty()) return position;
  // Needed before the lookup: a text of 128 characters has marks only for 0 and 64, so marks_[2]
  // would be out of range.
  if (position == length_) return text_.size();
  std::size_t byte = marks_[position / kMarkSpacing];
  // For position 130 this starts at marks_[2], the byte of character 128, and decodes two
  // characters; it never decodes more than 63.
  for (std::size_t skipped = position % kMarkSpacing; skipped > 0; --skipped) support::decodeUtf8At(text_, byte);
  return byte;
}

const ReferenceText* findReference(const References& references, const mpz_class& id) {
  const auto found = references.texts.find(id);
  return found == references.texts.end() ? nullptr : &found->second;
}

References readReferencesFile(const std::string& path) {
  const support::LineStreamPtr lines =
      decodeLinesLeniently(std::make_unique<support::LineReader>(support::openFileBytes(path)));
  References references;
  RecordNumber lineNumber = 0;
  while (const std::optional<std::string_view> line = lines->next()) {
    ++lineNumber;
    const std::size_t tab = line->find(rowTabText);
    if (tab == std::string_view::npos || line->find(rowTabText, tab + 1) != std::string_view::npos) {
      throwBadReferenceLine(path, lineNumber, "expected [refId, t], an identifier and a text separated by one TAB");
    }
    const std::string_view idText = line->substr(0, tab);
    std::optional<mpz_class> id = support::readInteger(idText);
    if (!id) throwBadReferenceLine(path, lineNumber, "the identifier `" + std::string(idText) + "` is not an integer: no parse");
    // ReferenceText has no default constructor, so the map's operator[] could not be used here.
    references.texts.insert_or_assign(std::move(*id), ReferenceText(std::string(line->substr(tab + 1))));
  }
  return references;
}

}  // namespace vantu
