/*
 * Checks the ordering of output files by name, first on bare strings with naturalOrder and then on
 * whole results with compareOutputsNaturally, which looks at the source and ignores the scores.
 */
#include "vantu/inputs/output_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vantu {
namespace {

TEST(NaturalOrder, ComparesDigitRunsAsNumbersAndCharactersByCodePoint) {
  // Digit runs compare as whole numbers, so 0.5 comes before 0.25 because 5 is less than 25. A
  // leading zero still puts 0.05 before 0.1, although 5 exceeds 1. Upper-case B precedes a by code
  // point, and a name that is a prefix of another comes first.
  struct Case {
    std::string a;
    std::string b;
    std::strong_ordering order;
  } cases[] = {
      {"out-2.tsv", "out-10.tsv", std::strong_ordering::less},
      {"out-9.tsv", "out-10.tsv", std::strong_ordering::less},
      {"out-12a.tsv", "out-12b.tsv", std::strong_ordering::less},
      {"out-12z.tsv", "out-13.tsv", std::strong_ordering::less},
      {"out-lr=0.5.tsv", "out-lr=0.25.tsv", std::strong_ordering::less},
      {"out-lr=0.01.tsv", "out-lr=0.05.tsv", std::strong_ordering::less},
      {"out-lr=0.05.tsv", "out-lr=0.1.tsv", std::strong_ordering::less},
      {"out-B.tsv", "out-a.tsv", std::strong_ordering::less},
      {"out.tsv", "out.tsv.gz", std::strong_ordering::less},
      {"a10", "a10", std::strong_ordering::equal},
      {"", "", std::strong_ordering::equal},
      {"out-10.tsv", "out-9.tsv", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(naturalOrder(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Comparing 0 with an ordering reverses it, so less becomes greater and equal stays equal.
    EXPECT_EQ(naturalOrder(c.b, c.a), 0 <=> c.order) << c.b << " vs " << c.a;
  }
}

TEST(CompareOutputsNaturally, SortsBySourcesAlone) {
  auto output = [](std::string path, double value) {
    return OutputResults{FilePathSpec{std::move(path)}, {MetricOutput{SimpleRun{value}, std::nullopt}}};
  };
  // The list starts in plain text order, where out-10 precedes out-2, so a character-wise
  // comparison would leave it unchanged.
  std::vector<OutputResults> outputs = {output("./test-A/out-10.tsv", 1.0), output("./test-A/out-2.tsv", 3.0),
                                        output("./test-A/out-9.tsv", 2.0)};
  std::sort(outputs.begin(), outputs.end(),
            [](const OutputResults& a, const OutputResults& b) { return compareOutputsNaturally(a, b) < 0; });
  std::vector<std::string> order;
  for (const OutputResults& o : outputs) order.push_back(std::get<FilePathSpec>(o.first).path);
  EXPECT_EQ(order, (std::vector<std::string>{"./test-A/out-2.tsv", "./test-A/out-9.tsv", "./test-A/out-10.tsv"}));
  EXPECT_EQ(compareOutputsNaturally(output("x", 1.0), output("x", 2.0)), std::strong_ordering::equal);
}

}  // namespace
}  // namespace vantu
