#pragma once

// The metric mechanics: metric kinds and their runtime tags, the item readers of every
// kind and the per-item steps.

#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/metric_kinds.hpp"
#include "vantu/metrics/per_item_steps.hpp"
