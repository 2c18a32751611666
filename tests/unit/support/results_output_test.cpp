#include "support/results_output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace vantu::support {
namespace {

// Writes `count` lines through a DescriptorStreamBuffer over `descriptor` and returns the
// message of the failure flushResults reports, or "" when there is none.
std::string failureWriting(int descriptor, int count) {
  DescriptorStreamBuffer buffer(descriptor);
  std::ostream out(&buffer);
  for (int i = 0; i < count; ++i) out << "line " << i << '\n';
  try {
    flushResults(out);
  } catch (const ResultsNotWritten& error) {
    return error.what();
  }
  return "";
}

TEST(ResultsOutput, AFailedWriteIsReportedWithItsReason) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // A little output fails at the final flush, a lot already on the way.
  EXPECT_EQ(failureWriting(full, 1), "cannot write the results: No space left on device");
  EXPECT_EQ(failureWriting(full, 100'000), "cannot write the results: No space left on device");
  ::close(full);

  // A closed descriptor.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(failureWriting(pipeEnds[1], 3), "cannot write the results: Bad file descriptor");
}

TEST(ResultsOutput, EveryByteArrivesInOrder) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(n));
  });
  std::string expected;
  {
    DescriptorStreamBuffer buffer(pipeEnds[1]);
    std::ostream out(&buffer);
    // Small pieces, one piece larger than the buffer, then small pieces again.
    for (int i = 0; i < 20'000; ++i) {
      out << i << ' ';
      expected += std::to_string(i) + ' ';
    }
    const std::string large(100'000, 'x');
    out << large << "end\n";
    expected += large + "end\n";
    flushResults(out);
  }
  ::close(pipeEnds[1]);
  reader.join();
  ::close(pipeEnds[0]);
  EXPECT_EQ(received, expected);
}

TEST(ResultsOutput, OtherStreamsFailWithoutASystemReason) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  try {
    checkResultsWritten(out);
    ADD_FAILURE() << "no failure";
  } catch (const ResultsNotWritten& error) {
    EXPECT_STREQ(error.what(), "cannot write the results: the output stream failed");
  }
}

}  // namespace
}  // namespace vantu::support
