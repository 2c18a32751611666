/*
 * Turns summed counts into final scores. bleuFinalScore and ratioOfSums work from plain sums; for
 * the macro score, addClassesInvolved collects counts per label, and macroFFromClassCounts
 * averages classFMeasure over them once all items are added.
 */
#include "vantu/metrics/final_calculation.hpp"

#include <cmath>

namespace vantu {

double bleuFinalScore(const std::array<std::int64_t, 9>& sums) {
  // Bound by position, so whoever fills the array must keep this order.
  const auto [m1, m2, m3, m4, r, c, t2, t3, t4] = sums;
  const double p1 = ratioOrOne(m1, c);
  const double p2 = ratioOrOne(m2, t2);
  const double p3 = ratioOrOne(m3, t3);
  const double p4 = ratioOrOne(m4, t4);
  const double geometricMean = std::pow(((p1 * p2) * p3) * p4, 0.25);
  if (c >= r) return geometricMean;
  // Avoids dividing by zero below. Otherwise r = 12 and c = 10 scale the mean by exp(-0.2), about
  // 0.82.
  if (c == 0) return geometricMean * 0.0;
  return geometricMean * std::exp(1.0 - static_cast<double>(r) / static_cast<double>(c));
}

double ratioOfSums(std::int64_t numerator, std::int64_t denominator) {
  return ratioOrOne(numerator, denominator);
}

void addClassesInvolved(MacroFClassCounts& counts, const ClassesInvolved& classes) {
  if (classes.hit) ++counts.hitCounts[*classes.hit];
  if (classes.expected) ++counts.expectedCounts[*classes.expected];
  if (classes.output) ++counts.outputCounts[*classes.output];
}

namespace {

std::int64_t countOf(const std::map<std::string, std::int64_t>& counts, const std::string& label) {
  // Uses find, so a missing label counts as 0.
  const auto found = counts.find(label);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace

double classFMeasure(double beta, const MacroFClassCounts& counts, const std::string& label) {
  const std::int64_t hits = countOf(counts.hitCounts, label);
  const std::int64_t outputs = countOf(counts.outputCounts, label);
  const std::int64_t expected = countOf(counts.expectedCounts, label);
  const double precision =
      outputs == 0 ? 1.0 : static_cast<double>(hits) / static_cast<double>(outputs);
  const double recall = static_cast<double>(hits) / static_cast<double>(expected);
  const double betaSquared = beta * beta;
  const double denominator = betaSquared * precision + recall;
  if (denominator == 0.0) return 0.0;
  // With beta 1, precision 0.5 and recall 1: (2 * 0.5) * (1 / 1.5), about 0.67.
  return ((betaSquared + 1.0) * precision) * (recall / denominator);
}

double macroFFromClassCounts(double beta, const MacroFClassCounts& counts) {
  double sum = 0.0;
  // Labels seen only in outputs add no term.
  for (const auto& [label, count] : counts.expectedCounts) sum = sum + classFMeasure(beta, counts, label);
  return sum / static_cast<double>(counts.expectedCounts.size());
}

}  // namespace vantu
