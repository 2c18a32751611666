/*
 * Calls the two-argument overload of runOracleItemBased; the std::cout argument keeps it from
 * calling itself.
 */
#include "vantu/cli/commands.hpp"

#include <iostream>

#include "vantu/line_by_line/oracle.hpp"

namespace vantu {

int runOracleItemBased(const VantuOptions& options) {
  runOracleItemBased(options.specification, std::cout);
  return 0;
}

}  // namespace vantu
