#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --validate: the challenge in the expected directory (which the command table has checked
// is given) against the run's specification; the warnings go to standard output, the
// errors of directory searches to standard error. A failed check throws.
int runValidate(const VantuOptions& options);

}  // namespace vantu
