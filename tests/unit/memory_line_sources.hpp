#pragma once

// In-memory line sources for the tests of the evaluation core: each records how often
// its line stream was opened and closed and how many lines were read from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/line_stream.hpp"
#include "vantu/line_source.hpp"

namespace vantu::testing {

struct Usage {
  int opened = 0;
  int closed = 0;
  int linesRead = 0;
  bool allClosed() const { return opened == closed; }
};

class TrackedLines final : public support::LineStream {
 public:
  TrackedLines(std::vector<std::string> lines, std::shared_ptr<Usage> usage)
      : lines_(std::move(lines)), usage_(std::move(usage)) {
    ++usage_->opened;
  }
  ~TrackedLines() override { ++usage_->closed; }
  std::optional<std::string> nextLine() override {
    if (position_ == lines_.size()) return std::nullopt;
    ++usage_->linesRead;
    return lines_[position_++];
  }

 private:
  std::vector<std::string> lines_;
  std::size_t position_ = 0;
  std::shared_ptr<Usage> usage_;
};

inline LineSource memorySource(std::vector<std::string> lines, std::shared_ptr<Usage> usage,
                               std::uint32_t firstLineNo = 1) {
  return LineSource{[lines, usage] { return std::make_unique<TrackedLines>(lines, usage); },
                    [](const std::string& line) { return ItemTarget(RawItemTarget{line}); },
                    [](const std::string& text) { return text; }, NoSource{}, firstLineNo};
}

// "prefix1", "prefix2", ..., "prefix<count>".
inline std::vector<std::string> numberedLines(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

}  // namespace vantu::testing
