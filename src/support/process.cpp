/*
 * Starts a program with posix_spawnp, collects what it writes and turns its wait status into a
 * ProgramEnd. For one run, SpawnSetup opens the pipes and records the redirections, starts the
 * child and drains the pipes; the child is waited for after that, since one blocked on a full pipe
 * would not end. When interrupts are delegated, InterruptsIgnored changes the signal handling of
 * the whole process for the length of the run, and the old handling must be back before the
 * child's fatal signal is raised here.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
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

// Both ends of a pipe, closed on every way out.
struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;

  Pipe() = default;
  ~Pipe() {
    closeEnd(readEnd);
    closeEnd(writeEnd);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  void open(const std::string& program) {
    int ends[2];
    // Close-on-exec keeps both ends out of the started program; the copies made by dup2 lack the
    // flag, so it holds a pipe only as a standard stream.
    if (::pipe2(ends, O_CLOEXEC) != 0) failToRun(program, std::strerror(errno));
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  static void closeEnd(int& fd) {
    // The reset to -1 keeps the destructor from closing an end twice, when its number may already
    // belong to another file.
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The file actions, spawn attributes and pipes of one run, released on every way out.
class SpawnSetup {
 public:
  // Needs at least one argument, which runProgram checks before it gets here.
  explicit SpawnSetup(const ProgramRun& run) : program_(run.arguments.front()) {
    // First, as nothing else needs releasing yet when they fail.
    if (run.input == ChildInput::Closed) {
      input_.open(program_);
      Pipe::closeEnd(input_.writeEnd);  // nothing is written: the program reads the end at once
    }
    if (run.output == ChildOutput::Captured) output_.open(program_);
    if (run.errors == ChildErrors::Captured) errors_.open(program_);
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    if (run.input == ChildInput::Empty) {
      posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // The child carries out the recorded actions in the order they were added, before the program
    // starts. An end of -1 means that this stream has no pipe.
    if (input_.readEnd >= 0) posix_spawn_file_actions_adddup2(&actions_, input_.readEnd, STDIN_FILENO);
    if (run.errors == ChildErrors::Discarded) {
      posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (output_.writeEnd >= 0) posix_spawn_file_actions_adddup2(&actions_, output_.writeEnd, STDOUT_FILENO);
    if (errors_.writeEnd >= 0) posix_spawn_file_actions_adddup2(&actions_, errors_.writeEnd, STDERR_FILENO);
    if (run.delegateInterrupts) {
      // Ignored signals stay ignored across exec: the program gets the defaults back.
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGINT);
      sigaddset(&defaults, SIGQUIT);
      posix_spawnattr_setsigdefault(&attributes_, &defaults);
      // The signal set above takes effect only with this flag.
      posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers borrow the strings of `arguments`, which must stay unchanged until the spawn
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the result, not in errno.
    const int error = posix_spawnp(&pid, argv[0], &actions_, &attributes_, argv.data(), environ);
    if (error == ENOENT) throw ProgramNotFound(program_);
    if (error != 0) failToRun(program_, std::strerror(error));
    // The child has its own copies now. If this process kept a writing end open, readCaptured
    // would never see the end of the output.
    Pipe::closeEnd(input_.readEnd);
    Pipe::closeEnd(output_.writeEnd);
    Pipe::closeEnd(errors_.writeEnd);
    return pid;
  }

  // Everything the program writes to its captured outputs, until it closes them; both
  // are read as they come, so that neither pipe fills up while the other is waited on.
  // Reading stops when the output grows beyond `outputLimit` (end.outputCut).
  void readCaptured(ProgramEnd& end, std::size_t outputLimit) {
    // A stream that isn't captured has the descriptor -1, which poll skips; the loop below retires
    // a finished stream with the same value.
    pollfd ends[2] = {{output_.readEnd, POLLIN, 0}, {errors_.readEnd, POLLIN, 0}};
    std::string* texts[2] = {&end.output, &end.errorOutput};
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
      if (::poll(ends, 2, -1) < 0) {
        if (errno == EINTR) continue;
        failToRun(program_, std::string("cannot read its output: ") + std::strerror(errno));
      }
      for (int i = 0; i < 2; ++i) {
        // Any event leads to a read, a hang-up too: the bytes still in the pipe come first, then
        // the empty read that marks the end.
        if (ends[i].fd >= 0 && ends[i].revents != 0 && !readSome(ends[i].fd, *texts[i])) ends[i].fd = -1;
      }
      // A read adds up to 4096 bytes, so the text can overshoot: with a limit of 10000, full reads
      // give 4096, 8192, then 12288, which is cut to 10000. Exactly 10000 bytes are no cut, and
      // standard error has no limit.
      if (end.output.size() > outputLimit) {
        end.output.resize(outputLimit);
        end.outputCut = true;
        return;
      }
    }
  }

 private:
  // Appends what one read gives; false at the end of the output.
  bool readSome(int fd, std::string& text) {
    char buffer[4096];
    while (true) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
        return true;
      }
      if (count == 0) return false;
      if (errno != EINTR) failToRun(program_, std::string("cannot read its output: ") + std::strerror(errno));
    }
  }

  std::string program_;
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  Pipe input_;
  Pipe output_;
  Pipe errors_;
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
    // Cleared first, so that the destructor after an explicit restore doesn't overwrite handlers
    // set in the meantime.
    active_ = false;
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }

 private:
  bool active_;
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

// Gives the raw wait status, to be decoded with the W macros. Success also reaps the child, so a
// pid can be waited for only once.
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
  // Set up before the spawn, so that no interrupt can end this process once the child runs; if the
  // spawn throws, the destructor puts the handlers back.
  InterruptsIgnored interrupts(run.delegateInterrupts);
  const pid_t pid = setup.spawn(run.arguments);
  ProgramEnd end;
  try {
    setup.readCaptured(end, run.outputLimit);
  } catch (...) {
    waitForEnd(pid, program);
    throw;
  }
  if (end.outputCut) ::kill(pid, SIGKILL);  // nothing more of it is wanted
  // A killed child must still be reaped. It then reports signal 9, unless it ended by itself
  // first.
  const int status = waitForEnd(pid, program);
  // Must come before the raise below, which would have no effect while the signal is ignored.
  interrupts.restore();
  if (WIFEXITED(status)) {
    end.exitStatus = WEXITSTATUS(status);
  } else {
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (run.delegateInterrupts && (end.signal == SIGINT || end.signal == SIGQUIT)) ::raise(end.signal);
  }
  return end;
}

// Without a line feed, find gives npos and substr takes the whole text. The result views the
// caller's characters.
std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

// Nothing is quoted, so the arguments "a b" and "c" give `a b c`, which can't be split back into
// the same arguments.
std::string commandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

}  // namespace vantu::support
