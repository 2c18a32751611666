#pragma once

#include "vantu/inputs/options.hpp"

namespace vantu {

// --most-worsening-features OTHER-OUT: the ranking of the features that go with a worse
// score of the main output than of OTHER-OUT.
int runMostWorseningFeaturesCommand(const VantuOptions& options);

}  // namespace vantu
