/*
 * Feeds lists through a stream that counts its pulls and checks the ranks rankConduit attaches to
 * the elements. ranksOf drains the ranked stream and checks on the way that the elements come back
 * in input order. The second test holds the pull counter itself, to see how far the conduit has
 * read before it gives out its first rank.
 */
#include "data/statistics/rank_stream.hpp"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vantu {
namespace {

// The elements of a list, counting how many were pulled.
class Counted final : public support::Stream<double> {
 public:
  // The counter is also the read position, so the caller must start it at 0 and keep it alive as
  // long as the stream.
  Counted(std::vector<double> elements, std::size_t& pulled) : elements_(std::move(elements)), pulled_(pulled) {}
  std::optional<double> next() override {
    if (pulled_ == elements_.size()) return std::nullopt;
    return elements_[pulled_++];
  }

 private:
  std::vector<double> elements_;
  std::size_t& pulled_;
};

std::vector<double> ranksOf(std::vector<double> scores, double start = 1.0) {
  std::size_t pulled = 0;
  auto ranked = rankConduit<double>(std::make_unique<Counted>(scores, pulled),
                                    [](double last, double next) { return next > last; }, start);
  std::vector<double> ranks;
  std::size_t i = 0;
  while (std::optional<Ranked<double>> element = ranked->next()) {
    ranks.push_back(element->rank);
    const double score = scores[i++];
    if (std::isnan(score)) {
      EXPECT_TRUE(std::isnan(element->element));
    } else {
      EXPECT_EQ(element->element, score);  // the elements in input order
    }
  }
  return ranks;
}

TEST(RankStream, TiesShareTheMeanOfTheirPositions) {
  const double nan = std::nan("");
  using Ranks = std::vector<double>;
  EXPECT_EQ(ranksOf({}), Ranks{});
  EXPECT_EQ(ranksOf({4}), Ranks{1.0});
  EXPECT_EQ(ranksOf({1, 2, 3}), (Ranks{1, 2, 3}));
  EXPECT_EQ(ranksOf({1, 2, 2, 3, 3, 3, 4}), (Ranks{1, 2.5, 2.5, 5, 5, 5, 7}));
  EXPECT_EQ(ranksOf({5, 5, 5, 5}), (Ranks{2.5, 2.5, 2.5, 2.5}));
  // Positions run 0.5, 1.5, 2.5 here, so the tied pair shares (1.5 + 2.5) / 2 = 2.
  EXPECT_EQ(ranksOf({1, 2, 2}, 0.5), (Ranks{0.5, 2.0, 2.0}));
  // A NaN never separates: it joins the run before it, and the next element joins too.
  EXPECT_EQ(ranksOf({1, nan, 3, 4}), (Ranks{2, 2, 2, 4}));
}

TEST(RankStream, ARunIsHandedOutOnlyOnceTheElementAfterItHasArrived) {
  std::size_t pulled = 0;
  auto ranked = rankConduit<double>(std::make_unique<Counted>(std::vector<double>{1, 1, 1, 2}, pulled),
                                    [](double last, double next) { return next > last; }, 1.0);
  // The mean of positions 1 to 3 is known only once the 2 has ended the run, so the first result
  // costs all four pulls.
  EXPECT_EQ(ranked->next()->rank, 2.0);
  EXPECT_EQ(pulled, 4u);
  EXPECT_EQ(ranked->next()->rank, 2.0);
  EXPECT_EQ(ranked->next()->rank, 2.0);
  EXPECT_EQ(ranked->next()->rank, 4.0);
  EXPECT_FALSE(ranked->next());
}

}  // namespace
}  // namespace vantu
