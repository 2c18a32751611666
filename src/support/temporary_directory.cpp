#include "support/temporary_directory.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "support/fatal.hpp"
#include "support/file_sink.hpp"

namespace vantu::support {

namespace {

// What a signal handler needs to remove the directory: only async-signal-safe calls on
// paths written before the count that makes them visible.
constexpr std::size_t kMaxPaths = 4;
constexpr std::size_t kMaxSignals = 64;

struct InterruptCleanup {
  std::array<std::array<char, PATH_MAX>, kMaxPaths> paths{};
  volatile std::sig_atomic_t count = 0;
  // Every catchable signal whose default action ends the process, found once.
  std::array<int, kMaxSignals> signals{};
  std::size_t signalCount = 0;
  std::array<struct sigaction, kMaxSignals> previous{};
  std::array<bool, kMaxSignals> installed{};
  bool active = false;
};
InterruptCleanup cleanup;

void findCleanedSignals() {
  if (cleanup.signalCount > 0) return;
  static constexpr int kEnding[] = {
      SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,  SIGUSR2,
      SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  for (int signal : kEnding) cleanup.signals[cleanup.signalCount++] = signal;
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && cleanup.signalCount < kMaxSignals; ++signal) {
    cleanup.signals[cleanup.signalCount++] = signal;
  }
}

extern "C" void removeAndReraise(int signal) {
  for (std::sig_atomic_t i = cleanup.count; i > 0; --i) {
    const char* path = cleanup.paths[i - 1].data();
    if (::unlink(path) != 0) ::rmdir(path);
  }
  cleanup.count = 0;
  for (std::size_t i = 0; i < cleanup.signalCount; ++i) {
    if (cleanup.signals[i] == signal) ::sigaction(signal, &cleanup.previous[i], nullptr);
  }
  ::raise(signal);
}

void announce(const std::string& path) {
  if (cleanup.count >= static_cast<std::sig_atomic_t>(kMaxPaths)) fatal("too many temporary entries announced");
  if (path.size() >= PATH_MAX) return;  // too long for the handler: left to the destructor
  std::array<char, PATH_MAX>& slot = cleanup.paths[cleanup.count];
  std::memcpy(slot.data(), path.c_str(), path.size() + 1);
  cleanup.count = cleanup.count + 1;
}

// Signals held back while the directory is made and announced, so that no signal falls
// between the two.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (std::size_t i = 0; i < cleanup.signalCount; ++i) sigaddset(&held, cleanup.signals[i]);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Installs the handler for the signals whose action is the default one; an ignored
// signal stays ignored.
void installHandlers() {
  for (std::size_t i = 0; i < cleanup.signalCount; ++i) {
    const int signal = cleanup.signals[i];
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    cleanup.installed[i] = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (!cleanup.installed[i]) continue;
    struct sigaction action {};
    action.sa_handler = removeAndReraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &cleanup.previous[i]);
  }
}

void restoreHandlers() {
  for (std::size_t i = 0; i < cleanup.signalCount; ++i) {
    if (cleanup.installed[i]) ::sigaction(cleanup.signals[i], &cleanup.previous[i], nullptr);
    cleanup.installed[i] = false;
  }
}

}  // namespace

std::string systemTemporaryDirectory() {
  const char* variable = std::getenv("TMPDIR");
  const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  char resolved[PATH_MAX];
  if (::realpath(directory.c_str(), resolved) == nullptr) {
    throw OutputError("Cannot use the temporary directory `" + directory + "`: " + std::strerror(errno));
  }
  return resolved;
}

TemporaryDirectory::TemporaryDirectory(std::string_view namePrefix) {
  if (cleanup.active) fatal("a second temporary directory while one exists");
  std::string name = systemTemporaryDirectory() + "/" + std::string(namePrefix) + "XXXXXX";
  findCleanedSignals();
  const SignalsHeld held;
  if (::mkdtemp(name.data()) == nullptr) {
    throw OutputError("Cannot create a temporary directory `" + name + "`: " + std::strerror(errno));
  }
  path_ = std::move(name);
  cleanup.active = true;
  cleanup.count = 0;
  announce(path_);
  installHandlers();
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  const SignalsHeld held;
  restoreHandlers();
  cleanup.count = 0;
  cleanup.active = false;
}

void TemporaryDirectory::willHold(std::string_view relativePath) {
  const SignalsHeld held;
  announce(path_ + "/" + std::string(relativePath));
}

}  // namespace vantu::support
