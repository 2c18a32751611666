/*
 * Answers --version, wherever it stands among the arguments, on standard output with status 0;
 * other command lines end with a message on standard error and status 1.
 */
#include "vantu/main_entry.hpp"

#include <exception>
#include <iostream>
#include <string_view>

namespace vantu {

int runMain(int argc, char** argv) {
  try {
    for (int i = 1; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--version") {
        std::cout << "vantu 1.38.0.0\n";
        return 0;
      }
    }
    std::cerr << "vantu: evaluation is not available yet\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace vantu
