/*
 * A file of lines holding an identifier, a TAB and a text is read into a map keyed by the
 * identifier's integer value, and ReferenceText finds the byte at which a given character of a
 * text starts. Each reading test writes its contents to a temporary directory and compares the
 * resulting map, or the exact message of the exception. The character positions are checked
 * against a plain decoding of the text from its start.
 */
#include "vantu/scoring/references_file.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/evaluation_fixtures.hpp"
#include "support/utf8.hpp"

namespace vantu {
namespace {

using testing::TempDirectory;

std::map<std::string, std::string> readAsTexts(const std::string& contents) {
  TempDirectory dir;
  // The strings put into the map are copies of their own, so they outlive both references and the
  // directory.
  const References references = readReferencesFile(dir.write("refs.tsv", contents));
  std::map<std::string, std::string> texts;
  for (const auto& [id, text] : references.texts) texts[id.get_str()] = text.text();
  return texts;
}

TEST(ReferencesFile, ReadsIdsByValueTheLastTextWinning) {
  using Texts = std::map<std::string, std::string>;
  struct Case {
    std::string contents;
    Texts texts;
  };
  // 7, 007, 0x7 and (7) are one key, and its last text, d, wins even without a final newline. A
  // leading zero alone does not mean octal: that takes 0o, as in 0o17 = 8 + 7 = 15. Identifiers
  // may exceed 64 bits, a carriage return stays in the text, and a byte that is not valid UTF-8
  // becomes the replacement character.
  const Case cases[] = {
      {"", {}},
      {"1\tfirst\n1\tsecond\n", {{"1", "second"}}},
      {"7\ta\n007\tb\n0x7\tc\n(7)\td", {{"7", "d"}}},
      {"5\t\n", {{"5", ""}}},
      {" -3 \tminus\n( 4 )\tfour\n0o17\toctal\n0X1f\thex\n", {{"-3", "minus"}, {"4", "four"}, {"15", "octal"}, {"31", "hex"}}},
      {"123456789012345678901234567890\tbig\n123456789012345678901234567891\tbigger\n",
       {{"123456789012345678901234567890", "big"}, {"123456789012345678901234567891", "bigger"}}},
      {"1\tone\r\n2\ttwo\r\n", {{"1", "one\r"}, {"2", "two\r"}}},
      {"1\tcaf\xc3\xa9 \xff!\n", {{"1", "caf\xc3\xa9 \xef\xbf\xbd!"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(readAsTexts(c.contents), c.texts) << c.contents;

  TempDirectory dir;
  const References references = readReferencesFile(dir.write("refs.tsv", "0x2A\tanswer\n"));
  // The pointer is asserted first because the next line dereferences it; an absent identifier
  // gives null.
  ASSERT_NE(findReference(references, 42), nullptr);
  EXPECT_EQ(findReference(references, 42)->text(), "answer");
  EXPECT_EQ(findReference(references, 41), nullptr);
}

TEST(ReferencesFile, TheFirstBadLineStopsTheReading) {
  const std::string fields = "expected [refId, t], an identifier and a text separated by one TAB";
  struct Case {
    std::string contents;
    std::string failure;  // after "Line N of the references file `PATH`: "
  };
  // The fields are counted before the identifier is parsed, so "word" is reported for its missing
  // TAB. An empty line counts as bad, even as the last one, and with two bad lines only the first
  // is named.
  const Case cases[] = {
      {"1\tok\nno tab\n", "Line 2: " + fields},
      {"1\ta\tb\n", "Line 1: " + fields},
      {"1\tok\n\n", "Line 2: " + fields},
      {"1\tok\n2\tok\n\n3\tok\n", "Line 3: " + fields},
      {"\tabc\n", "Line 1: the identifier `` is not an integer: no parse"},
      {"12a\tx\nbad\n", "Line 1: the identifier `12a` is not an integer: no parse"},
      {"1.5\tx\n", "Line 1: the identifier `1.5` is not an integer: no parse"},
      {"1e3\tx\n", "Line 1: the identifier `1e3` is not an integer: no parse"},
      {"+5\tx\n", "Line 1: the identifier `+5` is not an integer: no parse"},
      {"word\n", "Line 1: " + fields},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string path = dir.write("refs.tsv", c.contents);
    std::string expected = c.failure;
    expected.insert(expected.find(':'), " of the references file `" + path + "`");
    try {
      readReferencesFile(path);
      // Reached only when the reading did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "read " << c.contents;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

TEST(ReferencesFile, AFileThatCannotBeOpenedNamesThePathAndTheReason) {
  TempDirectory dir;
  // Nothing is ever written under this name, so opening it must fail.
  const std::string path = (dir.path() / "-").string();
  try {
    readReferencesFile(path);
    ADD_FAILURE() << "read a missing file";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file `" + path + "`: No such file or directory");
  }
}

// The byte of every character of the text, decoded from its start, and its size.
std::vector<std::size_t> bytesOfCharacters(const std::string& text) {
  std::vector<std::size_t> bytes;
  // The start is stored in the body, before decodeUtf8At moves position on to the next character.
  for (std::size_t position = 0; position < text.size(); support::decodeUtf8At(text, position)) bytes.push_back(position);
  // The closing entry makes the list one longer than the number of characters: a one-byte and a
  // two-byte character give 0, 1, 3.
  bytes.push_back(text.size());
  return bytes;
}

TEST(ReferenceText, FindsTheByteOfEveryCharacter) {
  // Characters of one to four bytes and a bad byte (one character), over several marks.
  std::string mixed;
  // Each round adds 4 characters in 10 bytes, and the bad byte one more of each, so the text has
  // 281 characters in 701 bytes.
  for (int i = 0; i < 70; ++i) mixed += std::string("a\xC5\x82\xE2\x82\xAC\xF0\x9F\x98\x80") + (i == 40 ? "\xFF" : "");
  for (const std::string& text : {mixed, std::string("plain ascii"), std::string()}) {
    const std::vector<std::size_t> bytes = bytesOfCharacters(text);
    const ReferenceText reference(text);
    ASSERT_EQ(reference.length(), bytes.size() - 1);
    // The loop includes the position just past the last character, which must give the size in
    // bytes; for the empty text it is the only one.
    for (std::size_t position = 0; position < bytes.size(); ++position) {
      EXPECT_EQ(reference.byteOf(position), bytes[position]) << position;
    }
  }
}

}  // namespace
}  // namespace vantu
