#include "vantu/cli/main_entry.hpp"

int main(int argc, char** argv) { return vantu::runMain(argc, argv); }
