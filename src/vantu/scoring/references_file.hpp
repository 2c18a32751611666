#pragma once

// The references file of --references: texts to which the fields of items point by
// number. One reference per line: an integer identifier, one TAB, the text.

#include <map>
#include <string>

#include <gmpxx.h>

namespace vantu {

// Reference id to reference text; an id that occurs again takes the later line's text.
// Ids are integers of any size, keyed by value: "7", "007", "0x7" and "(7)" are one id.
struct References {
  std::map<mpz_class, std::string> texts;
};

// The text of a reference, or nullptr when the id has none.
const std::string* findReference(const References& references, const mpz_class& id);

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
