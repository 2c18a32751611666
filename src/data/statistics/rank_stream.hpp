#pragma once

// Ranks for an ordered stream: every element gets its position (from a starting rank),
// and the elements of a tie run share the mean of the first and last positions of the
// run. Which elements tie is the caller's test.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "support/stream.hpp"

namespace vantu {

template <typename T>
struct Ranked {
  double rank = 0.0;
  T element;
};

// Holds one tie run back until the element after it (or the end) arrives, then hands
// its elements out in input order. separates(last, next) is asked for each element but
// the first, with the element taken in last: true starts a new run with `next`, false
// adds it to the current run. So with a strict score comparison that answers false for
// NaN, an element with a NaN score joins the run before it, and the element after it
// joins the same run.
//
// A run of n elements that starts at position r has the rank (r + (r + (n - 1))) / 2,
// in this order of operations: 1, 2.5, 2.5, 5, 5, 5, 7 for runs of 1, 2, 3 and 1.
//
// The elements held are those that the upstream stream handed out: a view must stay
// valid while later elements are pulled (owned values, or views into a stream that
// keeps every element, such as a sorted list).
template <typename T, typename Separates>
class RankStream final : public support::Stream<Ranked<T>> {
 public:
  RankStream(support::StreamPtr<T> upstream, Separates separates, double startingRank)
      : upstream_(std::move(upstream)), separates_(std::move(separates)), nextRunStart_(startingRank) {}

  std::optional<Ranked<T>> next() override {
    if (position_ == run_.size() && !takeRun()) return std::nullopt;
    return Ranked<T>{runRank_, std::move(run_[position_++])};
  }

 private:
  // Takes the next tie run and gives it its rank; false at the end.
  bool takeRun() {
    run_.clear();
    position_ = 0;
    if (pending_) {
      run_.push_back(std::move(*pending_));
      pending_.reset();
    } else if (std::optional<T> first = upstream_->next()) {
      run_.push_back(std::move(*first));
    } else {
      return false;
    }
    while (std::optional<T> element = upstream_->next()) {
      if (separates_(run_.back(), *element)) {
        pending_ = std::move(element);
        break;
      }
      run_.push_back(std::move(*element));
    }
    const double start = nextRunStart_;
    runRank_ = (start + (start + static_cast<double>(run_.size() - 1))) / 2.0;
    nextRunStart_ = start + static_cast<double>(run_.size());
    return true;
  }

  support::StreamPtr<T> upstream_;
  Separates separates_;
  double nextRunStart_;
  std::vector<T> run_;
  std::size_t position_ = 0;
  double runRank_ = 0.0;
  std::optional<T> pending_;
};

template <typename T, typename Separates>
support::StreamPtr<Ranked<T>> rankConduit(support::StreamPtr<T> upstream, Separates separates, double startingRank) {
  return std::make_unique<RankStream<T, Separates>>(std::move(upstream), std::move(separates), startingRank);
}

}  // namespace vantu
