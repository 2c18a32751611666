#include "support/terminal_input.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <iostream>

namespace vantu::support {

namespace {

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// The terminal settings to put back; a signal handler reads them, so they live here.
struct termios savedTerminal;

extern "C" void restoreTerminalAndRaise(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Echo off on the terminal of standard input while it lives (nothing when standard input
// is no terminal).
class EchoOff {
 public:
  EchoOff() {
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    struct sigaction restoring {};
    restoring.sa_handler = restoreTerminalAndRaise;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      sigaction(kEndingSignals[i], &restoring, &savedActions_[i]);
    }
    struct termios silent = savedTerminal;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
    if (!active_) restoreActions();
  }
  ~EchoOff() {
    if (!active_) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    restoreActions();
    // The LINE FEED that ended the answer was not echoed either.
    std::cout << '\n' << std::flush;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  void restoreActions() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      sigaction(kEndingSignals[i], &savedActions_[i], nullptr);
    }
  }

  bool active_ = false;
  std::array<struct sigaction, kEndingSignals.size()> savedActions_{};
};

}  // namespace

std::optional<std::string> readLineWithoutEcho() {
  EchoOff echoOff;
  std::string line;
  if (!std::getline(std::cin, line) && line.empty()) return std::nullopt;
  return line;
}

}  // namespace vantu::support
