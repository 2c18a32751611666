#pragma once

// The references file of --references: texts to which the fields of items point by
// number. One reference per line: an integer identifier, one TAB, the text.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <gmpxx.h>

namespace vantu {

// The text of a reference, with where every kMarkSpacing-th character begins: built once
// with the text and only read afterwards (by any number of threads), so that the
// characters at given positions are found without decoding the text from its start.
// A character is a code point; a byte that is no part of valid UTF-8 counts as one.
class ReferenceText {
 public:
  explicit ReferenceText(std::string text);

  const std::string& text() const { return text_; }
  // The number of characters.
  std::size_t length() const { return length_; }
  // The byte at which character `position` begins, the text's size for length();
  // position <= length().
  std::size_t byteOf(std::size_t position) const;

 private:
  static constexpr std::size_t kMarkSpacing = 64;

  std::string text_;
  std::size_t length_ = 0;
  std::vector<std::size_t> marks_;  // the bytes of characters 0, 64, 128 ...; none for ASCII
};

// Reference id to reference text; an id that occurs again takes the later line's text.
// Ids are integers of any size, keyed by value: "7", "007", "0x7" and "(7)" are one id.
struct References {
  std::map<mpz_class, ReferenceText> texts;
};

// The text of a reference, or nullptr when the id has none.
const ReferenceText* findReference(const References& references, const mpz_class& id);

// Reads the whole file at `path`, a plain local path ("-" is a file of that name; nothing
// is downloaded or decompressed), and closes it before returning. The bytes are read as
// UTF-8, every bad byte becoming U+FFFD; lines end at LINE FEED (a CARRIAGE RETURN stays
// in the text; a last line without its LINE FEED counts). Each line must be an id that
// support::readInteger reads, one TAB and the text (which may be empty). Fails on the
// first bad line in file order, naming the file and the line: a line with no TAB or
// several, an empty line included, before its id is looked at; then an id that is no
// integer ("... no parse"). A file that cannot be opened fails with the reason.
References readReferencesFile(const std::string& path);

}  // namespace vantu
