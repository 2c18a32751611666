/*
 * Runs readLineWithoutEcho on a pseudo-terminal put in place of standard input, while a second
 * thread types at the master end. The terminal's echo flag tells that thread when to type, and
 * what comes back to the master shows whether the answer was echoed.
 */
#include "support/terminal_input.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace vantu::support {
namespace {

bool echoOn(int fd) {
  termios settings{};
  return ::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

// Everything the terminal has sent back so far.
std::string drain(int master) {
  std::string text;
  char buffer[256];
  pollfd ready{master, POLLIN, 0};
  // The master stays open, so a read with nothing to take would block; 100 ms without data ends
  // the loop instead.
  while (::poll(&ready, 1, 100) > 0) {
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

TEST(ReadLineWithoutEcho, TypedCharactersAreNotEchoedAndEchoComesBack) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(echoOn(terminal));
  const int savedInput = ::dup(STDIN_FILENO);
  ::dup2(terminal, STDIN_FILENO);
  std::cin.clear();
  // Types the answer once the prompt has switched echo off.
  std::thread typist([master, terminal] {
    // Waits about 5 seconds at most (500 times 10 ms), then types anyway, so a prompt that leaves
    // echo on fails the checks instead of hanging.
    for (int i = 0; i < 500 && echoOn(terminal); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    (void)!::write(master, "secret\n", 7);
  });
  const std::optional<std::string> line = readLineWithoutEcho();
  typist.join();
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(line, std::optional<std::string>("secret"));
  EXPECT_TRUE(echoOn(terminal));
  EXPECT_EQ(drain(master).find("secret"), std::string::npos);
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace vantu::support
