#pragma once

// Exact integers of any size, over GMP.

#include <gmpxx.h>

namespace vantu::support {

// The double nearest to an exact integer, a tie going to the even one; an infinity of
// the integer's sign beyond the range of doubles.
double nearestDouble(const mpz_class& value);

}  // namespace vantu::support
