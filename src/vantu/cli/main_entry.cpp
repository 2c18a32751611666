#include "vantu/cli/main_entry.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/results_output.hpp"
#include "support/utf8.hpp"
#include "vantu/cli/command_dispatch.hpp"

namespace vantu {

namespace {

// The last component of the path by which the program was started.
std::string programName(const char* argv0) {
  const std::string_view path = argv0 != nullptr ? argv0 : "vantu";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int reportParseFailure(const support::ParseFailure& failure, const std::string& name) {
  std::ostream& out = failure.exitCode() == 0 ? std::cout : std::cerr;
  out << failure.render(name) << '\n';
  return failure.exitCode();
}

// The message of a failure; the paths and texts it quotes may hold control characters.
int reportFailure(const std::string& name, const char* message) {
  std::cout.flush();
  std::cerr << name << ": " << support::showControlCharacters(message) << '\n';
  return 1;
}

// The exit code of a run that ended normally, once everything it wrote to standard
// output is out; a write that failed ends the run as a failure (ResultsNotWritten).
int exitCodeOnceWritten(int exitCode) {
  support::flushResults(std::cout);
  return exitCode;
}

}  // namespace

int runMain(int argc, char** argv) {
  const std::string name = programName(argc > 0 ? argv[0] : nullptr);
  const support::ResultsOnStandardOutput results;
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const RunOutcome outcome = parseOptionsAndRun(arguments);
    if (const auto* failure = std::get_if<support::ParseFailure>(&outcome)) {
      return exitCodeOnceWritten(reportParseFailure(*failure, name));
    }
    return exitCodeOnceWritten(std::get<int>(outcome));
  } catch (const std::exception& e) {
    return reportFailure(name, e.what());
  }
}

}  // namespace vantu
