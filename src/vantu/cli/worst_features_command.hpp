#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --worst-features: the ranking of the features that go with bad scores.
int runWorstFeaturesCommand(const VantuOptions& options);

}  // namespace vantu
