/*
 * Computes a rank correlation by splitting the pairs into two columns, ranking each, and passing
 * the re-paired ranks to the Pearson formula. That formula needs both means before it can sum
 * squared deviations and products, so it passes over the pairs several times. Since ranking gives
 * NaNs a place after all numbers, a NaN input yields an ordinary rank here, while in a direct
 * Pearson call it spreads to the result.
 */
#include "vantu/metrics/spearman.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "vantu/metrics/ranking.hpp"

namespace vantu {
namespace {

// A Kahan–Babuška–Neumaier sum, terms added in the order given.
class CompensatedSum {
 public:
  void add(double x) {
    const double t = sum_ + x;
    // Recovers the low bits of the smaller operand, lost in t. For 1e16, 1, -1e16 the correction
    // keeps the 1 and value() gives 1, where a plain sum gives 0. Floating-point reassociation by
    // the compiler would cancel this term.
    if (std::fabs(sum_) >= std::fabs(x)) {
      correction_ += (sum_ - t) + x;
    } else {
      correction_ += (x - t) + sum_;
    }
    sum_ = t;
  }
  double value() const { return sum_ + correction_; }

 private:
  double sum_ = 0.0;
  double correction_ = 0.0;
};

template <typename Term>
double compensatedSum(std::size_t n, Term term) {
  CompensatedSum sum;
  for (std::size_t i = 0; i < n; ++i) sum.add(term(i));
  return sum.value();
}

}  // namespace

double pearsonCorrelation(std::span<const std::pair<double, double>> pairs) {
  const std::size_t count = pairs.size();
  if (count == 0) return 0.0;
  const double n = static_cast<double>(count);
  const double meanX = compensatedSum(count, [&](std::size_t i) { return pairs[i].first; }) / n;
  const double meanY = compensatedSum(count, [&](std::size_t i) { return pairs[i].second; }) / n;
  const auto variance = [&](auto coordinate, double mean) {
    if (count == 1) return 0.0;
    return compensatedSum(count, [&](std::size_t i) {
             const double d = coordinate(pairs[i]) - mean;
             return d * d;
           }) /
           n;
  };
  const double varX = variance([](const auto& p) { return p.first; }, meanX);
  const double varY = variance([](const auto& p) { return p.second; }, meanY);
  const double covariance = compensatedSum(count, [&](std::size_t i) {
                              return (pairs[i].first - meanX) * (pairs[i].second - meanY);
                            }) /
                            n;
  // Ranks 1, 2, 3 against 1, 3, 2 give covariance 1/3 and variances 2/3, hence 0.5. A constant
  // finite column makes this 0/0, which is NaN.
  return covariance / std::sqrt(varX * varY);
}

double spearmanCorrelation(std::span<const std::pair<double, double>> pairs) {
  std::vector<double> expected;
  std::vector<double> output;
  expected.reserve(pairs.size());
  output.reserve(pairs.size());
  for (const auto& [x, y] : pairs) {
    expected.push_back(x);
    output.push_back(y);
  }
  const std::vector<double> expectedRanks = fractionalRanks(expected);
  const std::vector<double> outputRanks = fractionalRanks(output);
  std::vector<std::pair<double, double>> rankPairs;
  rankPairs.reserve(pairs.size());
  // Ranks sit at their elements' original indices, so index i still joins the two sides of one
  // pair.
  for (std::size_t i = 0; i < pairs.size(); ++i) rankPairs.emplace_back(expectedRanks[i], outputRanks[i]);
  return pearsonCorrelation(rankPairs);
}

}  // namespace vantu
