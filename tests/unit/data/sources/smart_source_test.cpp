/*
 * Checks how a text naming an input resolves to a source, how a source is written back as text,
 * and how its bytes are opened. The fixture gives its tests an empty working directory, because
 * the cases use relative paths and depend on exactly which files exist. Resolution results are
 * flattened to strings by describe, so one table holds successes and errors alike. The reading
 * tests go through openDecompressed and a line reader, while the deferral test calls readChunk
 * directly. Tests of pure text functions run without the fixture.
 */
#include "data/sources/smart_source.hpp"

#include <gtest/gtest.h>

#include "fixtures/line_streams.hpp"

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "fixtures/compression_fixtures.hpp"
#include "support/decompress.hpp"

namespace vantu {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh temporary working directory.
class SmartSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The process id and test name keep test processes running side by side out of each other's
    // directories.
    root_ = fs::temp_directory_path() /
            ("vantu_smart_source_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
  }
  void TearDown() override {
    // Leave the directory before deleting it: the next SetUp asks for the current path, which
    // fails once that directory is gone.
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  static void touch(const std::string& path, const std::string& contents = "x\n") {
    // A bare file name has an empty parent path, so "." stands in for it.
    fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }

  fs::path previous_;
  fs::path root_;
};

std::string describe(const SmartSourceResolution& result) {
  struct Visitor {
    std::string operator()(const SmartSourceError& error) const {
      return std::visit(
          [](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            // The last branch takes whatever is neither NoFile nor NoDirectory, so a new error
            // type would also show as "NoSpecGiven" until it gets its own branch.
            if constexpr (std::is_same_v<T, NoFile>) return "NoFile " + e.path;
            else if constexpr (std::is_same_v<T, NoDirectory>) return "NoDirectory " + e.specText;
            else return "NoSpecGiven";
          },
          error);
    }
    std::string operator()(const SmartSourceSpec& spec) const { return showSmartSourceSpec(spec); }
  };
  return std::visit(Visitor{}, result);
}

// With only d/out.tsv.xz present, "out.tsv" finds the compressed file; a plain d/out.tsv wins over
// a compressed one, and two compressed candidates without a plain one give NoFile. In the working
// directory only the exact name counts, so x.tsv.gz does not satisfy "x.tsv".
TEST_F(SmartSourceTest, ResolvesSpecTexts) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::string directory, defaultName, specText;
    std::string expected;
  } cases[] = {
      {{}, {}, "d", "", "", "NoSpecGiven"},
      {{}, {}, "d", "", "-", "Stdin"},
      {{}, {}, "d", "out.tsv", "http://host/x", "Http \"http://host/x\""},
      {{}, {}, "d", "out.tsv", "https://", "Https \"https://\""},
      {{}, {"d"}, "d", "out.tsv", "HTTP://host/x", "NoFile d/HTTP://host/x"},
      {{"d/out.tsv.xz"}, {}, "d", "out.tsv", "out.tsv", "FilePathSpec \"d/out.tsv.xz\""},
      {{"d/out.tsv", "d/out.tsv.gz"}, {}, "d", "out.tsv", "out.tsv", "FilePathSpec \"d/out.tsv\""},
      {{"d/out.tsv.gz", "d/out.tsv.bz2"}, {}, "d", "out.tsv", "out.tsv", "NoFile d/out.tsv"},
      {{"d/out.tsv"}, {}, "d", "out.tsv", "out.tsv.gz", "NoFile d/out.tsv.gz"},
      {{"d/OUT.TSV.GZ.bz2"}, {}, "d", "out.tsv", "OUT.TSV.GZ", "FilePathSpec \"d/OUT.TSV.GZ.bz2\""},
      {{"x.tsv"}, {}, "d", "out.tsv", "x.tsv", "FilePathSpec \"x.tsv\""},
      {{"x.tsv.gz"}, {}, "d", "out.tsv", "x.tsv", "NoDirectory x.tsv"},
      {{}, {}, "d", "out.tsv", "x.tsv", "NoDirectory x.tsv"},
      {{}, {"d"}, "d", "out.tsv", "", "NoFile d"},
      {{}, {"d", "d/out.tsv"}, "d", "out.tsv", "out.tsv", "NoFile d/out.tsv"},
      {{"out.tsv"}, {"d", "d/out.tsv"}, "d", "out.tsv", "out.tsv", "FilePathSpec \"out.tsv\""},
      {{"e/a.tsv"}, {"d"}, "d", "a.tsv", "../e/a.tsv", "FilePathSpec \"d/../e/a.tsv\""},
      {{"t/x.tsv"}, {}, "", "x.tsv", "t/x.tsv", "FilePathSpec \"t/x.tsv\""},
      {{"d/x"}, {}, "d/", "x", "x", "FilePathSpec \"d/x\""},
  };
  for (const Case& c : cases) {
    // Files left by one case could satisfy the next. Removing the root also deletes the current
    // directory, so it must be entered again although its path is unchanged.
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
    for (const std::string& directory : c.directories) fs::create_directories(directory);
    for (const std::string& file : c.files) touch(file);
    EXPECT_EQ(describe(getSmartSourceSpec(c.directory, c.defaultName, c.specText)), c.expected)
        << "spec text '" << c.specText << "' in '" << c.directory << "'";
  }
}

TEST_F(SmartSourceTest, AbsoluteSpecTextIgnoresTheDirectory) {
  std::string absolute = (root_ / "abs.tsv").string();
  touch(absolute);
  // "elsewhere" does not exist, so consulting the directory could not find the file.
  EXPECT_EQ(describe(getSmartSourceSpec("elsewhere", "out.tsv", absolute)),
            "FilePathSpec \"" + absolute + "\"");
}

TEST(SourceTexts, RecoverPathAndTextFormMaskCredentials) {
  struct Case {
    SmartSourceSpec spec;
    std::string path, shown;
  } cases[] = {
      {Stdin{}, "-", "Stdin"},
      {FilePathSpec{"d/out.tsv.gz"}, "d/out.tsv.gz", "FilePathSpec \"d/out.tsv.gz\""},
      {Http{"http://h/x"}, "http://h/x", "Http \"http://h/x\""},
      {Https{"https://user:secret@h:8443/x?a=b"}, "https://***@h:8443/x?a=b",
       "Https \"https://***@h:8443/x?a=b\""},
      // The credentials may hold "/", "?" or "@": all before the last "@" is hidden.
      {Https{"https://user:se/c?r@et@h:8443/x?a=b@c"}, "https://***@c", "Https \"https://***@c\""},
      {Http{"http://token@h/"}, "http://***@h/", "Http \"http://***@h/\""},
      {GitSpec{"a", "b"}, "a:b", "GitSpec \"a\" \"b\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recoverPath(c.spec), c.path);
    EXPECT_EQ(showSmartSourceSpec(c.spec), c.shown);
  }
  // NoSource has a text form but no path, hence the exception from recoverPath.
  EXPECT_EQ(showSmartSourceSpec(NoSource{}), "NoSource");
  EXPECT_THROW(recoverPath(NoSource{}), std::logic_error);
}

// The bytes C5 82 encode code point 322, written in decimal. An empty escape "\&" separates a
// numeric escape from a following digit, and "\SO" from a following "H", which would otherwise
// read as "\SOH".
TEST(SourceTexts, QuotingEscapesLikeTheTextForm) {
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"plain/out-1.tsv", R"("plain/out-1.tsv")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\x7F", R"("\DEL")"},
      {"\xC5\x82x", R"("\322x")"},
      {"\xC5\x82" "1", R"("\322\&1")"},
      {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
      {std::string("\0", 1) + "\x01\x06\x0F\x1B\x1F", R"("\NUL\SOH\ACK\SI\ESC\US")"},
      {"\x0EH", R"("\SO\&H")"},
      {"\x0E" "A", R"("\SOA")"},
      {"\x01" "1", R"("\SOH1")"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteSourceText(c.text), c.quoted) << c.text;
}

std::vector<std::string> readLines(const SmartSourceSpec& spec) {
  support::LineReader reader(openDecompressed(spec));
  return testing::drainLines(reader);
}

TEST_F(SmartSourceTest, OpensFilesByContentNotByName) {
  // The three leading lines hold an empty line, a "BZ" away from the start of the file and a CRLF
  // ending; with the 20000 generated ones they make the 20003 expected below.
  const std::string text = "first\tline\n\nBZ third\r\n" + vantu::testing::manyLines(20000);
  touch("plain.tsv", text);
  const std::vector<std::string> lines = readLines(FilePathSpec{"plain.tsv"});
  ASSERT_EQ(lines.size(), 20003u);
  // Each name suggests another format than its contents have, such as bzip2 data in out.tsv.gz, so
  // going by the extension would fail.
  struct Case {
    std::string name, contents;
  } cases[] = {
      {"out.tsv", vantu::testing::gzipCompress(text)},
      {"out.tsv.gz", vantu::testing::bzip2Compress(text)},
      {"out.tsv.bz2", vantu::testing::xzCompress(text)},
      {"out.tsv.xz", text},
  };
  for (const Case& c : cases) {
    touch(c.name, c.contents);
    EXPECT_EQ(readLines(FilePathSpec{c.name}), lines) << c.name;
  }
  // These contents stop short of a full signature: "BZ" without the "h" of bzip2, and the first of
  // gzip's two magic bytes alone. Both must come through as plain text.
  touch("bz.tsv.bz2", "BZ is text\n");
  touch("one", "\x1F");
  touch("empty", "");
  EXPECT_EQ(readLines(FilePathSpec{"bz.tsv.bz2"}), std::vector<std::string>{"BZ is text"});
  EXPECT_EQ(readLines(FilePathSpec{"one"}), std::vector<std::string>{"\x1F"});
  EXPECT_EQ(readLines(FilePathSpec{"empty"}), std::vector<std::string>{});
}

TEST_F(SmartSourceTest, OpeningIsDeferredToTheFirstRead) {
  // Both sources are built outside any expectation of a throw, so an error raised on construction
  // would fail the test.
  support::ByteSourcePtr missing = smartSource(FilePathSpec{"gone.tsv"});
  support::ByteSourcePtr noSource = smartSource(NoSource{});
  std::string chunk;
  EXPECT_THROW(missing->readChunk(chunk), support::InputError);
  try {
    noSource->readChunk(chunk);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "should not be here");
  }
}

TEST_F(SmartSourceTest, StandardInputCarryingGzipIsDecompressed) {
  touch("stdin.gz", vantu::testing::gzipCompress("a\nb\n"));
  // Descriptor 0 belongs to the whole process, so a duplicate is kept to put it back for later
  // tests.
  int saved = ::dup(STDIN_FILENO);
  int fd = ::open("stdin.gz", O_RDONLY);
  // Checked before the redirect, so that returning here leaves standard input as it was.
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDIN_FILENO);
  ::close(fd);
  std::vector<std::string> lines = readLines(Stdin{});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace vantu
