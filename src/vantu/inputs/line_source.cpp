#include "vantu/inputs/line_source.hpp"

#include <utility>
#include <vector>

#include "support/read_ahead.hpp"
#include "support/utf8.hpp"
#include "vantu/inputs/data_format.hpp"

namespace vantu {

namespace {

class LenientUtf8Lines final : public support::BulkLineStream {
 public:
  explicit LenientUtf8Lines(support::LineStreamPtr lines) : lines_(std::move(lines)) {}

  // Valid lines (the usual case) pass as they are; a line with a bad byte is repaired
  // into a buffer of this stage.
  std::optional<std::string_view> next() override {
    std::optional<std::string_view> line = lines_->next();
    if (!line || needsNoRepair(*line)) return line;
    repaired_ = support::sanitizeUtf8(*line);
    return std::string_view(repaired_);
  }

  // The lines appended are checked at once, and repaired in place when one has a bad byte;
  // those appended before a failure too.
  bool appendLines(std::string& text, std::vector<std::size_t>& ends, std::size_t maxLines,
                   std::size_t maxBytes) override {
    const std::size_t firstLine = ends.size();
    const std::size_t firstByte = text.size();
    bool more = false;
    try {
      more = support::appendLines(*lines_, text, ends, maxLines, maxBytes);
    } catch (...) {
      repairLines(text, ends, firstLine, firstByte);
      throw;
    }
    repairLines(text, ends, firstLine, firstByte);
    return more;
  }

  // The lines handed out are checked at once; when one has a bad byte, all of them are
  // joined again in a buffer of this stage with the bad ones repaired.
  void nextLines(std::vector<std::string_view>& lines, std::size_t maxLines) override {
    support::nextLines(*lines_, lines, maxLines);
    if (lines.empty()) return;
    const std::string_view joined(lines.front().data(),
                                  static_cast<std::size_t>(lines.back().data() + lines.back().size() - lines.front().data()));
    if (needsNoRepair(joined)) return;
    std::vector<std::size_t> ends;
    ends.reserve(lines.size());
    repaired_.clear();
    for (const std::string_view line : lines) ends.push_back(appendRepaired(repaired_, line));
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      lines[i] = std::string_view(repaired_).substr(start, ends[i] - start);
      start = ends[i] + 1;
    }
  }

 private:
  // Whether the text is valid as it stands. A LINE FEED never occurs inside a valid
  // sequence: lines that are valid together are each valid, and nothing is copied.
  static bool needsNoRepair(std::string_view text) { return support::isAscii(text) || support::isValidUtf8(text); }

  // Appends the line, a bad byte repaired, and a LINE FEED; returns where the line ends.
  static std::size_t appendRepaired(std::string& out, std::string_view line) {
    if (support::isValidUtf8(line)) {
      out.append(line);
    } else {
      out.append(support::sanitizeUtf8(line));
    }
    const std::size_t end = out.size();
    out.push_back('\n');
    return end;
  }

  static void repairLines(std::string& text, std::vector<std::size_t>& ends, std::size_t firstLine,
                          std::size_t firstByte) {
    if (needsNoRepair(std::string_view(text).substr(firstByte))) return;
    std::string repaired;
    std::size_t start = firstByte;
    for (std::size_t i = firstLine; i < ends.size(); ++i) {
      const std::string_view line = std::string_view(text).substr(start, ends[i] - start);
      start = ends[i] + 1;
      ends[i] = firstByte + appendRepaired(repaired, line);
    }
    text.resize(firstByte);
    text.append(repaired);
  }

  support::LineStreamPtr lines_;
  std::string repaired_;
};

}  // namespace

support::LineStreamPtr decodeLinesLeniently(support::LineStreamPtr lines) {
  return std::make_unique<LenientUtf8Lines>(std::move(lines));
}

namespace {

// A file is read ahead on a thread of its own. Standard input is not: its sources share
// it, each chunk going to the one that asks first. Nor is a download, whose connection
// stays with the thread that opened it.
support::ByteSourcePtr openSourceBytes(const SmartSourceSpec& source) {
  if (std::holds_alternative<FilePathSpec>(source)) return support::readAhead(openDecompressed(source));
  return openDecompressed(source);
}

}  // namespace

LineSource makeLineSource(const SmartSourceSpec& source, const FileProcessingOptions& options) {
  LineStreamFactory lineStream = [source, header = options.header] {
    auto lines = std::make_unique<support::LineReader>(openSourceBytes(source));
    return processHeader(header, decodeLinesLeniently(std::move(lines)));
  };
  ItemSelector itemSelector = [format = getDataFormat(source),
                               selector = options.selector](const std::string& line) {
    return applySelector(format, selector, line);
  };
  const bool itemIsLine = !options.selector && leavesTextsUnchanged(options.preprocess);
  return LineSource{std::move(lineStream), std::move(itemSelector), options.preprocess, source, 1, itemIsLine};
}

LineSourcesSpecification dataSourceLineSources(const DataSource& dataSource) {
  const ChallengeDataSource& challenge = dataSource.dataSourceChallengeData;
  const FileProcessingOptions inputOptions{challenge.challengeDataSourceSelector,
                                           challenge.challengeDataSourcePreprocess,
                                           challenge.challengeDataSourceInHeader};
  const FileProcessingOptions outputOptions{challenge.challengeDataSourceSelector,
                                            challenge.challengeDataSourcePreprocess,
                                            challenge.challengeDataSourceOutHeader};
  return LineSourcesSpecification{
      challenge.challengeDataSourceFilter,
      makeLineSource(challenge.challengeDataSourceInput, inputOptions),
      makeLineSource(challenge.challengeDataSourceExpected, outputOptions),
      makeLineSource(dataSource.dataSourceOut, outputOptions),
  };
}

ItemTarget preprocessItemTarget(const TextPreprocessing& preprocess, const ItemTarget& target) {
  if (leavesTextsUnchanged(preprocess)) return target;
  return std::visit(
      [&preprocess](const auto& t) -> ItemTarget {
        using Target = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<Target, RawItemTarget>) {
          return RawItemTarget{preprocess(t.text)};
        } else {
          std::vector<std::string> texts;
          texts.reserve(t.texts.size());
          for (const std::string& text : t.texts) texts.push_back(preprocess(text));
          return PartiallyParsedItemTarget{std::move(texts)};
        }
      },
      target);
}

ItemTarget preprocessItemTarget(const TextPreprocessing& preprocess, ItemTarget&& target) {
  if (leavesTextsUnchanged(preprocess)) return std::move(target);
  return preprocessItemTarget(preprocess, static_cast<const ItemTarget&>(target));
}

ItemTarget lineItemTarget(const LineSource& source, const std::string& line) {
  return preprocessItemTarget(source.preprocess, source.itemSelector(line));
}

ItemStreamPtr<ItemTarget> rawItemStream(const LineSource& source) {
  auto itemOfLine = [selector = source.itemSelector,
                     preprocess = source.preprocess](const std::string& line) -> SourceItem<ItemTarget> {
    return Got<ItemTarget>{preprocessItemTarget(preprocess, selector(line))};
  };
  return std::make_unique<detail::LineItemStream<ItemTarget>>(source.lineStream, std::move(itemOfLine));
}

}  // namespace vantu
