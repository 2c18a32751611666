#pragma once

#include <span>

namespace vantu {

// The kernel weight of a sample point at `samplePoint` for a fit at `x`: the density of
// a normal distribution with mean x and standard deviation 1/8, that is
// 8 * phi(8 * (x - samplePoint)) with phi the standard normal density.
double loessKernelWeight(double x, double samplePoint);

// The locally weighted straight-line fit of the sample (xs[i], ys[i]) evaluated at x.
// Each row of the least-squares system is scaled by its kernel weight w_i, so the
// squared residuals carry w_i^2. Needs at least two sample points and ys at least as
// long as xs (a program fault otherwise); elements of ys beyond xs are ignored. A
// degenerate sample (all weights zero, a NaN anywhere) gives NaN.
double loessAt(std::span<const double> xs, std::span<const double> ys, double x);

// loessAt clamped to [0, 1]: NaN and values below 0 give 0.0, values at or above 1 give 1.0.
double clampedLoessAt(std::span<const double> xs, std::span<const double> ys, double x);

// The clamp of clampedLoessAt on its own.
double clampToUnitInterval(double value);

}  // namespace vantu
