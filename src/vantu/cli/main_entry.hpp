#pragma once

namespace vantu {

// Runs the whole program on the process arguments and returns its exit code.
// Every failure is caught here, printed on standard error, and turned into exit code 1.
int runMain(int argc, char** argv);

}  // namespace vantu
