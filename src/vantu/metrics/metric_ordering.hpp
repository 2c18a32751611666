#pragma once

// Which way a metric's values improve.

namespace vantu {

enum class MetricOrdering { TheLowerTheBetter, TheHigherTheBetter };

}  // namespace vantu
