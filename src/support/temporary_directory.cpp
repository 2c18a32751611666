#include "support/temporary_directory.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fatal.hpp"

namespace vantu::support {

namespace {

// What a signal handler needs to remove the directory: only async-signal-safe calls, on
// paths written before the count that makes them visible.
//
// The handler may run on any thread, while another one makes an entry. Every entry is
// made in a creation window (CreationWindow): the handler first says that the removal
// has begun, then waits for an open window to close, so that it sees every entry made;
// a window opened after that never makes its entry. Nothing in a window takes a lock, so
// the wait is a few system calls at most.
constexpr std::size_t kMaxPaths = 4;
constexpr std::size_t kMaxSignals = 64;

struct InterruptCleanup {
  std::array<std::array<char, PATH_MAX>, kMaxPaths> paths{};
  std::atomic<std::size_t> count = 0;
  std::atomic<bool> creating = false;  // a creation window is open
  std::atomic<bool> removing = false;  // a handler has begun the removal
  // Every catchable signal whose default action ends the process, found once.
  std::array<int, kMaxSignals> signals{};
  std::size_t signalCount = 0;
  std::array<struct sigaction, kMaxSignals> previous{};
  std::array<bool, kMaxSignals> installed{};
  bool active = false;
};
InterruptCleanup cleanup;
static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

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

// The entries are removed last made first, the directory itself last. Handlers on two
// threads at once each remove all they can: the one that ends the process first has.
extern "C" void removeAndReraise(int signal) {
  cleanup.removing.store(true);
  while (cleanup.creating.load()) {
  }
  for (std::size_t i = cleanup.count.load(); i > 0; --i) {
    const char* path = cleanup.paths[i - 1].data();
    if (::unlink(path) != 0) ::rmdir(path);
  }
  for (std::size_t i = 0; i < cleanup.signalCount; ++i) {
    if (cleanup.signals[i] == signal) ::sigaction(signal, &cleanup.previous[i], nullptr);
  }
  ::raise(signal);
}

// Signals held back on this thread, for a creation window: a handler that ran here
// would wait for the window it interrupted.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (std::size_t i = 0; i < cleanup.signalCount; ++i) sigaddset(&held, cleanup.signals[i]);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Where an entry is announced and made. Once a handler has begun the removal, the process
// is about to end by its signal: the thread waits for that instead of making anything.
class CreationWindow {
 public:
  CreationWindow() {
    cleanup.creating.store(true);
    if (cleanup.removing.load()) {
      cleanup.creating.store(false);
      while (true) ::pause();
    }
  }
  ~CreationWindow() { cleanup.creating.store(false); }
  CreationWindow(const CreationWindow&) = delete;
  CreationWindow& operator=(const CreationWindow&) = delete;

 private:
  const SignalsHeld held_;  // first: held before the window opens, released after it closes
};

// Before a creation window: a few entries at most.
void requireRoomForAnother() {
  if (cleanup.count.load() >= kMaxPaths) fatal("too many temporary entries announced");
}

// In a creation window, before the entry is made: the path (shorter than PATH_MAX, as
// every path the system can make is) made known to the handler.
void announce(const std::string& path) {
  const std::size_t count = cleanup.count.load();
  std::memcpy(cleanup.paths[count].data(), path.c_str(), path.size() + 1);
  cleanup.count.store(count + 1);
}

// Announces `path` and makes it by make() (0, or the errno of its failure) in a creation
// window; a path that could not be made is forgotten again.
template <typename Make>
int makeAnnounced(const std::string& path, Make make) {
  if (path.size() >= PATH_MAX) return ENAMETOOLONG;
  requireRoomForAnother();
  const CreationWindow window;
  announce(path);
  const int error = make();
  if (error != 0) cleanup.count.store(cleanup.count.load() - 1);
  return error;
}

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

// Ends the cleanup of a directory: the handlers as they were, no entry announced.
void endCleanup() {
  restoreHandlers();
  cleanup.count.store(0);
  cleanup.active = false;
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
  cleanup.active = true;
  cleanup.count.store(0);
  // From before the directory exists: a signal at any moment removes what is made.
  installHandlers();
  int error = 0;
  {
    const CreationWindow window;
    if (::mkdtemp(name.data()) == nullptr) {
      error = errno;
    } else {
      announce(name);
    }
  }
  if (error != 0) {
    endCleanup();
    throw OutputError("Cannot create a temporary directory `" + name + "`: " + std::strerror(error));
  }
  path_ = std::move(name);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  endCleanup();
}

void TemporaryDirectory::makeDirectory(std::string_view relativePath) {
  const std::string path = path_ + "/" + std::string(relativePath);
  const int error = makeAnnounced(path, [&] { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; });
  if (error != 0) throw OutputError("Cannot create directory `" + path + "`: " + std::strerror(error));
}

FileSink TemporaryDirectory::createFile(std::string_view relativePath) {
  std::string path = path_ + "/" + std::string(relativePath);
  int fd = -1;
  const int error = makeAnnounced(path, [&] {
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0 ? 0 : errno;
  });
  if (error != 0) throw OutputError("Cannot create file `" + path + "`: " + std::strerror(error));
  return FileSink(std::move(path), fd);
}

}  // namespace vantu::support
