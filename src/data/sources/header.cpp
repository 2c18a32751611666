/*
 * Reads column names from the first line of a header file and removes a matching first line from a
 * data stream. Opening and reading are separate: the file is opened at once, but its line is read
 * when the names are first asked for, then closed. Copies of a header share one state, so the read
 * happens once for all of them, and the stream step triggers it on its first pull.
 */
#include "data/sources/header.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/fatal.hpp"
#include "support/line_stream.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace vantu {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Either the names, or the open file whose first line gives them.
struct TabularHeader::State {
  std::string path;
  FileHandle file;
  std::optional<std::vector<std::string>> names;
  std::optional<std::string> failure;  // kept so that every later use fails the same way

  // Settles into either `names` or `failure`. The kept failure matters because the file handle may
  // already be gone after the first attempt, so the line cannot be read again.
  const std::vector<std::string>& load() {
    if (names) return *names;
    if (failure) throw support::InputError(*failure);
    try {
      const std::string line = readFirstLine();
      const std::vector<std::string_view> fields = support::splitAt(line, '\t');
      // The fields are views into `line`, so they are copied into owned strings before it goes out
      // of scope.
      names.emplace(fields.begin(), fields.end());
    } catch (const support::InputError& error) {
      failure = error.what();
      throw;
    }
    return *names;
  }

  std::string readFirstLine() {
    std::string line;
    bool anyCharacter = false;
    for (;;) {
      int c = std::fgetc(file.get());
      if (c == EOF) break;
      anyCharacter = true;
      if (c == '\n') break;
      // Tested before appending, so a line of exactly the maximum length passes and a longer one
      // stops without being held in memory.
      if (line.size() == support::kMaxLineLength) support::throwLineTooLong(1, path);
      line += static_cast<char>(c);
    }
    // The error flag and errno are saved before the file is closed, since closing releases the
    // stream and may change errno.
    bool readFailed = std::ferror(file.get()) != 0;
    int error = errno;
    file.reset();
    if (readFailed)
      throw support::InputError("Cannot read header file `" + path + "`: " + std::strerror(error));
    // A file holding just a newline is not empty by this test; it yields an empty line.
    if (!anyCharacter) throw support::InputError("Empty header file: `" + path + "`");
    if (!support::isValidUtf8(line))
      throw support::InputError("Invalid UTF-8 in header file: `" + path + "`");
    return line;
  }
};

TabularHeader::TabularHeader(std::shared_ptr<State> state) : state_(std::move(state)) {}

TabularHeader TabularHeader::fromNames(std::vector<std::string> columnNames) {
  // The header step takes the first name with front(), which needs a non-empty list.
  if (columnNames.empty()) support::fatal("a header needs at least one column name");
  auto state = std::make_shared<State>();
  state->names = std::move(columnNames);
  return TabularHeader(std::move(state));
}

const std::vector<std::string>& TabularHeader::columnNames() const { return state_->load(); }

std::optional<TabularHeader> readHeaderFile(const std::string& path) {
  if (!support::fileExists(path)) return std::nullopt;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file)
    throw support::InputError("Cannot open header file `" + path + "`: " + std::strerror(errno));
  auto state = std::make_shared<TabularHeader::State>();
  state->path = path;
  state->file = std::move(file);
  return TabularHeader(std::move(state));
}

namespace {

class HeaderStep final : public support::LineStream {
 public:
  HeaderStep(TabularHeader header, support::LineStreamPtr lines)
      : header_(std::move(header)), lines_(std::move(lines)) {}

  std::optional<std::string_view> next() override {
    if (started_) return lines_->next();
    started_ = true;
    const std::string& firstName = header_.columnNames().front();
    std::optional<std::string_view> first = lines_->next();
    if (!first) return first;
    // Without a TAB, find gives npos and the whole line is compared. With the first name "id", the
    // line "id\tscore" is dropped and "identity\tscore" is kept.
    if (first->substr(0, first->find('\t')) == firstName) return lines_->next();
    return first;
  }

 private:
  TabularHeader header_;
  support::LineStreamPtr lines_;
  bool started_ = false;
};

}  // namespace

support::LineStreamPtr processHeader(const std::optional<TabularHeader>& header,
                                     support::LineStreamPtr lines) {
  if (!header) return lines;
  return std::make_unique<HeaderStep>(*header, std::move(lines));
}

}  // namespace vantu
