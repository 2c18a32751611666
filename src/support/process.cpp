#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

extern char** environ;

namespace vantu::support {

namespace {

[[noreturn]] void failToRun(const std::string& program, const std::string& reason) {
  throw std::runtime_error("Cannot run \"" + program + "\": " + reason);
}

// The file actions, spawn attributes and capture pipe of one run, released on every way
// out.
class SpawnSetup {
 public:
  explicit SpawnSetup(const ProgramRun& run) : program_(run.arguments.front()) {
    // First, as nothing needs releasing yet when it fails.
    if (run.output == ChildOutput::Captured && ::pipe2(pipe_, O_CLOEXEC) != 0) {
      failToRun(program_, std::strerror(errno));
    }
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    if (run.input == ChildInput::Empty) {
      posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (run.errors == ChildErrors::Discarded) {
      posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (run.output == ChildOutput::Captured) posix_spawn_file_actions_adddup2(&actions_, pipe_[1], STDOUT_FILENO);
    if (run.delegateInterrupts) {
      // Ignored signals stay ignored across exec: the program gets the defaults back.
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGINT);
      sigaddset(&defaults, SIGQUIT);
      posix_spawnattr_setsigdefault(&attributes_, &defaults);
      posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
  }
  ~SpawnSetup() {
    closeEnd(pipe_[0]);
    closeEnd(pipe_[1]);
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions_, &attributes_, argv.data(), environ);
    if (error == ENOENT) throw ProgramNotFound(program_);
    if (error != 0) failToRun(program_, std::strerror(error));
    closeEnd(pipe_[1]);
    return pid;
  }

  // Everything the program writes to its standard output, until it closes it.
  std::string readCaptured() {
    std::string text;
    if (pipe_[0] < 0) return text;
    char buffer[4096];
    while (true) {
      const ssize_t count = ::read(pipe_[0], buffer, sizeof buffer);
      if (count > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0) {
        return text;
      } else if (errno != EINTR) {
        failToRun(program_, std::string("cannot read its output: ") + std::strerror(errno));
      }
    }
  }

 private:
  static void closeEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  std::string program_;
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  int pipe_[2] = {-1, -1};
};

// Ignores the terminal's interrupt and quit signals while it lives.
class InterruptsIgnored {
 public:
  explicit InterruptsIgnored(bool active) : active_(active) {
    if (!active_) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~InterruptsIgnored() { restore(); }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

  void restore() {
    if (!active_) return;
    active_ = false;
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }

 private:
  bool active_;
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

int waitForEnd(pid_t pid, const std::string& program) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) failToRun(program, std::string("cannot wait for its end: ") + std::strerror(errno));
  }
  return status;
}

}  // namespace

ProgramNotFound::ProgramNotFound(const std::string& program)
    : std::runtime_error("\"" + program + "\" not found on the search path (PATH)") {}

std::string ProgramEnd::describeEnd() const {
  if (exitStatus) return "exit status " + std::to_string(*exitStatus);
  return "signal " + std::to_string(signal);
}

ProgramEnd runProgram(const ProgramRun& run) {
  if (run.arguments.empty()) throw std::invalid_argument("runProgram: no program given");
  const std::string& program = run.arguments.front();
  std::cout.flush();
  std::fflush(stdout);
  SpawnSetup setup(run);
  InterruptsIgnored interrupts(run.delegateInterrupts);
  const pid_t pid = setup.spawn(run.arguments);
  ProgramEnd end;
  try {
    end.output = setup.readCaptured();
  } catch (...) {
    waitForEnd(pid, program);
    throw;
  }
  const int status = waitForEnd(pid, program);
  interrupts.restore();
  if (WIFEXITED(status)) {
    end.exitStatus = WEXITSTATUS(status);
  } else {
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (run.delegateInterrupts && (end.signal == SIGINT || end.signal == SIGQUIT)) ::raise(end.signal);
  }
  return end;
}

std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

std::string commandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

}  // namespace vantu::support
