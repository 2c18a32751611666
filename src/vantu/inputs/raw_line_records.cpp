/*
 * Reads three line sources in step and hands out the line triples that the filter accepts, ending
 * with the triple in which a source runs out. LineItems turns one line stream into items, and
 * FilteredLineRecords pulls one item from each of its three per step, tests them and keeps the
 * flag that stops all reading.
 */
#include "vantu/inputs/raw_line_records.hpp"

#include <utility>
#include <variant>

namespace vantu {

namespace {

// `Got` of every line of a line source, then one `Done`.
class LineItems {
 public:
  explicit LineItems(LineStreamFactory open) : open_(std::move(open)) {}

  SourceItem<std::string> next() {
    if (!lines_) lines_ = open_();
    if (std::optional<std::string_view> line = lines_->next()) return Got<std::string>{std::string(*line)};
    // Frees the stream at its end. A further call would open the source again from the start, so
    // the caller must stop after Done.
    lines_.reset();
    return Done{};
  }

 private:
  LineStreamFactory open_;
  support::LineStreamPtr lines_;
};

bool isDone(const SourceItem<std::string>& item) { return std::holds_alternative<Done>(item); }

SourceItem<ItemTarget> rawTargetOf(const SourceItem<std::string>& item) {
  // Needs a Got item: std::get throws on Done, which is why the end check comes before the filter
  // probe.
  return Got<ItemTarget>{RawItemTarget{std::get<Got<std::string>>(item).item}};
}

class FilteredLineRecords final : public RawLineRecordStream {
 public:
  FilteredLineRecords(Filter filter, const LineSource& input, const LineSource& expected,
                      const LineSource& output)
      : filter_(std::move(filter)), input_(input.lineStream), expected_(expected.lineStream),
        output_(output.lineStream) {}

  std::optional<RawLineRecord> next() override {
    while (!ended_) {
      RawLineRecord record;
      record.input = input_.next();
      record.expected = expected_.next();
      // All three are read even if an earlier one has ended. With 3 input lines and 2 in each
      // other source, the third record is Got, Done, Done.
      record.output = output_.next();
      if (isDone(record.input) || isDone(record.expected) || isDone(record.output)) {
        ended_ = true;
        return record;
      }
      const TargetRecord probe{rawTargetOf(record.input), rawTargetOf(record.expected),
                               rawTargetOf(record.output)};
      if (passesFilter(filter_, probe)) return record;
    }
    return std::nullopt;
  }

 private:
  Filter filter_;
  LineItems input_;
  LineItems expected_;
  LineItems output_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<RawLineRecordStream> itemsFromLineSource(const Filter& filter, const LineSource& input,
                                                         const LineSource& expected,
                                                         const LineSource& output) {
  return std::make_unique<FilteredLineRecords>(filter, input, expected, output);
}

}  // namespace vantu
