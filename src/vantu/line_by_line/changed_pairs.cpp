/*
 * Drops from a stream of record pairs those whose output text or score stayed the same, pulling
 * pairs from the wrapped stream one at a time on demand, so nothing is buffered.
 */
#include "vantu/line_by_line/changed_pairs.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace vantu {

namespace {

class ChangedPairs final : public support::Stream<RecordPairView> {
 public:
  explicit ChangedPairs(support::StreamPtr<RecordPairView> pairs) : pairs_(std::move(pairs)) {}

  std::optional<RecordPairView> next() override {
    while (std::optional<RecordPairView> pair = pairs_->next()) {
      if (isChangedPair(*pair)) return pair;
    }
    return std::nullopt;
  }

 private:
  support::StreamPtr<RecordPairView> pairs_;
};

}  // namespace

bool isChangedPair(const RecordPairView& pair) {
  // Both conditions must hold: outputs "a" and "b" that both score 0.5 give no changed pair.
  return pair.first.output != pair.second.output && !(pair.first.score == pair.second.score);
}

support::StreamPtr<RecordPairView> keepChangedPairs(support::StreamPtr<RecordPairView> pairs) {
  return std::make_unique<ChangedPairs>(std::move(pairs));
}

}  // namespace vantu
