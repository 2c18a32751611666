#include "vantu/cli/main_entry.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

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

int reportFailure(const std::string& name, const char* message) {
  std::cout.flush();
  std::cerr << name << ": " << message << '\n';
  return 1;
}

}  // namespace

int runMain(int argc, char** argv) {
  const std::string name = programName(argc > 0 ? argv[0] : nullptr);
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const RunOutcome outcome = parseOptionsAndRun(arguments);
    if (const auto* failure = std::get_if<support::ParseFailure>(&outcome)) {
      return reportParseFailure(*failure, name);
    }
    std::cout.flush();
    return std::get<int>(outcome);
  } catch (const std::exception& e) {
    return reportFailure(name, e.what());
  }
}

}  // namespace vantu
