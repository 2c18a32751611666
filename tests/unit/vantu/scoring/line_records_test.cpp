/*
 * Checks how two aggregates are merged into one, and that kinds which do not fit together are
 * refused.
 */
#include "vantu/scoring/line_records.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace vantu {
namespace {

// Existential aggregates add up field by field, so 1.0 and 2.5 give 3.5. List aggregates append
// the second's entries to the first's, which makes the order of the arguments matter. When a
// numerical aggregate meets a length aggregate, the result is a length aggregate and the fourth
// list is dropped.
TEST(LineRecords, MergingAggregates) {
  struct Case {
    FeaturoidAggregate first;
    FeaturoidAggregate second;
    FeaturoidAggregate merged;
  };
  const Case cases[] = {
      {ExistentialFactorAggregate{1.0, 0.5, 1}, ExistentialFactorAggregate{2.5, 0.25, 3},
       ExistentialFactorAggregate{3.5, 0.75, 4}},
      {NumericalValueAggregate{{1.0}, {0.5}, {3}, {7.0}}, NumericalValueAggregate{{2.0}, {0.25}, {4}, {12.0}},
       NumericalValueAggregate{{1.0, 2.0}, {0.5, 0.25}, {3, 4}, {7.0, 12.0}}},
      {NumericalValueAggregate{{1.0}, {0.5}, {3}, {7.0}}, LengthAggregate{{2.0}, {0.25}, {4}},
       LengthAggregate{{1.0, 2.0}, {0.5, 0.25}, {3, 4}}},
      {LengthAggregate{{2.0}, {0.25}, {4}}, NumericalValueAggregate{{1.0}, {0.5}, {3}, {7.0}},
       LengthAggregate{{2.0, 1.0}, {0.25, 0.5}, {4, 3}}},
      {LengthAggregate{{1.0, 2.0}, {0.5, 0.25}, {3, 4}}, LengthAggregate{{}, {}, {}},
       LengthAggregate{{1.0, 2.0}, {0.5, 0.25}, {3, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(mergeAggregates(c.first, c.second), c.merged);

  // An existential aggregate holds sums and not lists, so it is refused beside a list aggregate,
  // be it first or second.
  for (const auto& [a, b] : {std::pair<FeaturoidAggregate, FeaturoidAggregate>{ExistentialFactorAggregate{1, 1, 1},
                                                                               LengthAggregate{{1}, {1}, {1}}},
                             {NumericalValueAggregate{{1}, {1}, {1}, {1}}, ExistentialFactorAggregate{1, 1, 1}}}) {
    try {
      mergeAggregates(a, b);
      // ADD_FAILURE does not leave the test, so the second pair is still tried if the first one
      // merges.
      ADD_FAILURE() << "merged";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("Mismatched aggregates!"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vantu
