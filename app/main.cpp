/*
 * Fits the allocator's arenas before runMain, whose result becomes the exit status.
 */
#include "support/allocator_settings.hpp"
#include "vantu/cli/main_entry.hpp"

int main(int argc, char** argv) {
  vantu::support::fitArenasToAddressSpace();
  return vantu::runMain(argc, argv);
}
