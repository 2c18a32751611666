/*
 * Checks that a TemporaryDirectory disappears with its contents however its owner ends, by an
 * exception or by a signal that kills the process. Each test works under its own ScopedTmpdir, so
 * finding that empty afterwards shows that nothing was left behind. The signal cases run in
 * death-test children, and the parent looks at the shared file system once the child is dead.
 */
#include "support/temporary_directory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/scoped_tmpdir.hpp"
#include "support/file_sink.hpp"

namespace vantu::support {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryDirectory, IsPrivateAndGoneOnEveryWayOut) {
  const testing::ScopedTmpdir tmpdir;
  std::string made;
  try {
    TemporaryDirectory directory("scratch-");
    // Kept outside the try block, so that the path can still be checked after the object is gone.
    made = directory.path();
    EXPECT_EQ(fs::path(made).parent_path(), fs::canonical(tmpdir.path()));
    EXPECT_TRUE(fs::path(made).filename().string().starts_with("scratch-"));
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    fs::create_directory(made + "/sub");
    std::ofstream(made + "/sub/file") << "data";
    // Leaves while the directory still holds a subdirectory with a file, so the destructor has to
    // remove a whole tree.
    throw std::runtime_error("leaving by an error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(tmpdir.empty());
}

TEST(TemporaryDirectory, AMissingSystemDirectoryIsAnError) {
  const testing::ScopedTmpdir tmpdir;
  ::setenv("TMPDIR", (tmpdir.path() / "missing").c_str(), 1);
  EXPECT_THROW(TemporaryDirectory("scratch-"), OutputError);
}

TEST(TemporaryDirectoryDeathTest, EverySignalThatEndsTheProcessRemovesTheAnnouncedEntries) {
  // The child of a "fast" death test runs the statement in this process's state.
  GTEST_FLAG_SET(death_test_style, "fast");
  // SIGKILL could not stand in this list, as no process can act on it before it dies.
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN + 1}) {
    SCOPED_TRACE(signal);
    const testing::ScopedTmpdir tmpdir;
    // Requires a death by the signal itself: a child that cleaned up and then called exit would
    // fail here. The destructors do not run on this way out.
    EXPECT_EXIT(
        {
          const rlimit noCore{};  // no core file from SIGQUIT
          ::setrlimit(RLIMIT_CORE, &noCore);
          TemporaryDirectory directory("scratch-");
          directory.makeDirectory("test-A");
          FileSink copy = directory.createFile("test-A/out.tsv");
          copy.write("1\n");
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_TRUE(tmpdir.empty());
  }
}

// The signal comes to one thread while another makes the directory and its entries, at
// every moment of that.
TEST(TemporaryDirectoryDeathTest, ASignalWhileAnotherThreadMakesTheEntriesLeavesNothing) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // Forty children, with the signal sent after 0 to 390 microseconds, to land at different points
  // of the maker's work.
  for (int delay = 0; delay < 400; delay += 10) {
    SCOPED_TRACE(delay);
    const testing::ScopedTmpdir tmpdir;
    EXPECT_EXIT(
        {
          std::thread maker([] {
            // Never ends, so the join below just holds the main thread until the signal kills the
            // process.
            while (true) {
              TemporaryDirectory directory("scratch-");
              directory.makeDirectory("test-A");
              FileSink copy = directory.createFile("test-A/out.tsv");
              copy.write("1\n");
              copy.close();
            }
          });
          std::this_thread::sleep_for(std::chrono::microseconds(delay));
          ::kill(::getpid(), SIGTERM);
          maker.join();
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(tmpdir.empty());
  }
}

TEST(TemporaryDirectory, EntriesThatCannotBeMadeAreErrors) {
  const testing::ScopedTmpdir tmpdir;
  TemporaryDirectory directory("scratch-");
  directory.makeDirectory("test-A");
  // Unlike std::filesystem::create_directory, an existing directory is an error here.
  EXPECT_THROW(directory.makeDirectory("test-A"), OutputError);
  FileSink copy = directory.createFile("test-A/out.tsv");
  // Parent directories are not made on the way; "missing" has to exist first.
  EXPECT_THROW(directory.createFile("missing/out.tsv"), OutputError);
}

}  // namespace
}  // namespace vantu::support
