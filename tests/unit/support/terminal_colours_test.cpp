/*
 * Checks how the answer of tput becomes a colour level. terminalColoursOfAnswer is tested on text
 * alone, and queryTerminalColours with a script that FakeTput puts first on PATH. The FakeTput
 * object has to live until the query returns, because its destructor puts the old PATH back. PATH
 * belongs to the whole process, so these tests must not overlap in threads.
 */
#include "support/terminal_colours.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/evaluation_fixtures.hpp"

namespace vantu::support {
namespace {

TEST(TerminalColoursOfAnswer, ReadsOneIntegerAndItsBands) {
  struct Case {
    bool succeeded;
    const char* output;
    TerminalColours colours;
  };
  // From 256 up gives Colours256, 8 to 255 Colours8, and less is Plain. "0x10" is read as 16, and
  // a number too large for any integer type still counts as many colours. Blanks around the number
  // are accepted, but a plus sign, a fraction or a second number makes the answer Plain.
  const Case cases[] = {
      {true, "256\n", TerminalColours::Colours256},   {true, "16777216", TerminalColours::Colours256},
      {true, "255\n", TerminalColours::Colours8},     {true, "  8  ", TerminalColours::Colours8},
      {true, "0x10\n", TerminalColours::Colours8},    {true, "7\n", TerminalColours::Plain},
      {true, "0\n", TerminalColours::Plain},          {true, "-1\n", TerminalColours::Plain},
      {true, "", TerminalColours::Plain},             {true, "many\n", TerminalColours::Plain},
      {true, "8.0\n", TerminalColours::Plain},        {true, "8\n8\n", TerminalColours::Plain},
      {true, "+256\n", TerminalColours::Plain},       {false, "256\n", TerminalColours::Plain},
      {true, "99999999999999999999999\n", TerminalColours::Colours256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalColoursOfAnswer(c.succeeded, c.output), c.colours) << '"' << c.output << '"';
  }
}

// PATH led by a directory holding a "tput" script, for the life of the object.
class FakeTput {
 public:
  explicit FakeTput(const std::string& script) {
    const std::filesystem::path program = directory_.path() / "tput";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(program) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Copied before setenv, which may invalidate the pointer. The old path stays behind the new
    // directory, so that the scripts still find cat, head and tr.
    if (const char* path = std::getenv("PATH")) previous_ = path;
    ::setenv("PATH", (directory_.path().string() + ":" + previous_.value_or("/usr/bin:/bin")).c_str(), 1);
  }
  ~FakeTput() {
    // A PATH that was unset is unset again, which is not the same as an empty one.
    if (previous_) ::setenv("PATH", previous_->c_str(), 1);
    else ::unsetenv("PATH");
  }
  // The destructor of a copy would restore PATH while the original still needs its script.
  FakeTput(const FakeTput&) = delete;
  FakeTput& operator=(const FakeTput&) = delete;

 private:
  testing::TempDirectory directory_;
  std::optional<std::string> previous_;
};

TEST(QueryTerminalColours, AsksForColoursAndReadsTheAnswer) {
  // The only argument is "colors"; standard input is at its end at once.
  FakeTput tput("[ \"$#\" = 1 ] && [ \"$1\" = colors ] || exit 9\ncat >/dev/null\necho 256\n");
  // Wrong arguments would end the script with status 9, and an input left open would keep cat
  // waiting.
  EXPECT_EQ(queryTerminalColours(), TerminalColours::Colours256);
}

TEST(QueryTerminalColours, DrainsALongErrorOutput) {
  // More than a pipe holds, written before the answer.
  FakeTput tput("i=0; while [ $i -lt 3000 ]; do echo 'a line of complaints on standard error' >&2; "
                "i=$((i+1)); done\necho 8\n");
  // 3000 lines of 39 bytes are 117,000 bytes, more than the usual 65,536 of a Linux pipe. Left
  // unread, they would block the script before it prints the 8.
  EXPECT_EQ(queryTerminalColours(), TerminalColours::Colours8);
}

TEST(QueryTerminalColours, AnAnswerLongerThanANumberIsPlain) {
  // Read whole, it would be the number 256 with blanks after it.
  FakeTput tput("echo 256\nhead -c 10000000 /dev/zero | tr '\\0' ' '\n");
  EXPECT_EQ(queryTerminalColours(), TerminalColours::Plain);
}

TEST(QueryTerminalColours, AFailingStatusIsPlain) {
  FakeTput tput("echo 256\nexit 1\n");
  EXPECT_EQ(queryTerminalColours(), TerminalColours::Plain);
}

TEST(QueryTerminalColours, AMissingProgramIsAnInputOutputFailure) {
  testing::TempDirectory empty;
  const char* previous = std::getenv("PATH");
  // Copied for the same reason as in FakeTput: the pointer may not outlive the setenv below.
  const std::string saved = previous ? previous : "";
  ::setenv("PATH", empty.path().c_str(), 1);
  // With only an empty directory on PATH there is no tput to run, and that throws, while a tput
  // that fails just means Plain.
  EXPECT_THROW(queryTerminalColours(), std::runtime_error);
  ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace vantu::support
