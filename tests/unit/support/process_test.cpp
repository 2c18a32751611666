/*
 * Runs real programs through runProgram and checks what comes back in ProgramEnd: the captured
 * streams, the exit status or signal, and whether the output was cut. The capture helper fixes the
 * common setting of empty input and discarded errors; tests that need a closed input, captured
 * errors or an output limit build their own ProgramRun.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace vantu::support {
namespace {

ProgramEnd capture(std::vector<std::string> arguments, ChildErrors errors = ChildErrors::Discarded) {
  return runProgram(ProgramRun{std::move(arguments), ChildInput::Empty, ChildOutput::Captured, errors});
}

TEST(RunProgram, PassesEveryArgumentAsItIsAndCapturesTheOutput) {
  // printf repeats its format for each argument, so every argument shows up before its own bar. A
  // shell in between would have expanded "$(echo x)" and "*".
  const ProgramEnd end = capture({"printf", "%s|", "a b", "$(echo x)", "'; ls", "*"});
  EXPECT_TRUE(end.succeeded());
  EXPECT_EQ(end.output, "a b|$(echo x)|'; ls|*|");
}

TEST(RunProgram, ReportsTheExitStatusOrTheSignal) {
  const ProgramEnd failed = capture({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(failed.exitStatus, 3);
  EXPECT_EQ(failed.output, "out\n");
  EXPECT_EQ(failed.describeEnd(), "exit status 3");
  // "$$" is the shell's own process id, so it dies by the signal and has no exit status to report.
  const ProgramEnd killed = capture({"sh", "-c", "kill -9 $$"});
  EXPECT_FALSE(killed.exitStatus.has_value());
  EXPECT_EQ(killed.describeEnd(), "signal 9");
}

TEST(RunProgram, EmptyInputEndsAtOnce) {
  EXPECT_EQ(capture({"cat"}).output, "");
}

TEST(RunProgram, CapturesBothOutputsAtOnceFromAClosedInput) {
  // Far more on standard error than a pipe holds, before and after the output.
  const ProgramEnd end = runProgram(
      ProgramRun{{"sh", "-c", "cat; head -c 200000 /dev/zero >&2; echo out; echo err >&2"}, ChildInput::Closed,
                 ChildOutput::Captured, ChildErrors::Captured});
  EXPECT_TRUE(end.succeeded());
  EXPECT_EQ(end.output, "out\n");
  // 200000 zero bytes and the 4 of "err\n". The exact count also shows that cat met the end of its
  // input without a complaint.
  EXPECT_EQ(end.errorOutput.size(), 200004u);
  EXPECT_EQ(end.errorOutput.substr(200000), "err\n");
}

TEST(RunProgram, AnOutputBeyondItsLimitEndsTheProgram) {
  ProgramRun endless{{"yes"}, ChildInput::Empty, ChildOutput::Captured, ChildErrors::Discarded};
  // "yes" never stops by itself, so the run ends only because the limit has it killed.
  endless.outputLimit = 4096;
  const ProgramEnd cut = runProgram(endless);
  EXPECT_TRUE(cut.outputCut);
  std::string firstLines;
  while (firstLines.size() < 4096) firstLines += "y\n";
  EXPECT_EQ(cut.output, firstLines);
  EXPECT_EQ(cut.signal, SIGKILL);
  ProgramRun exact{{"printf", "abcd"}, ChildInput::Empty, ChildOutput::Captured, ChildErrors::Discarded};
  // Output that exactly fills the limit is not cut; only a byte beyond it would be.
  exact.outputLimit = 4;
  const ProgramEnd whole = runProgram(exact);
  EXPECT_FALSE(whole.outputCut);
  EXPECT_TRUE(whole.succeeded());
  EXPECT_EQ(whole.output, "abcd");
}

TEST(RunProgram, AProgramNotOnThePathIsNamed) {
  try {
    capture({"vantu-no-such-program"});
    ADD_FAILURE() << "no error";
  } catch (const ProgramNotFound& error) {
    EXPECT_STREQ(error.what(), "\"vantu-no-such-program\" not found on the search path (PATH)");
  }
}

TEST(FirstLine, StopsAtTheFirstLineFeed) {
  EXPECT_EQ(firstLine("a\r\nb\n"), "a\r");
  EXPECT_EQ(firstLine("whole"), "whole");
  EXPECT_EQ(firstLine(""), "");
  EXPECT_EQ(firstLine("\nb"), "");
}

}  // namespace
}  // namespace vantu::support
