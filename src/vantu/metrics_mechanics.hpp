#pragma once

// The metric mechanics: metric kinds and their runtime tags, the item readers of every
// kind and the per-item steps.

#include "vantu/item_parsers.hpp"
#include "vantu/metric_kinds.hpp"
#include "vantu/per_item_steps.hpp"
