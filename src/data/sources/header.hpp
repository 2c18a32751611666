#pragma once

// Header files: one line of TAB-separated column names, and the header step that drops a
// data file's own copy of the header line from the front of its line stream.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/line_stream.hpp"

namespace vantu {

// The column names of one header file; never empty. Copies share the names. The names
// of a header read from a file are read at their first use, so an empty or unreadable
// header file fails there (support::InputError naming the file), not when it is opened.
class TabularHeader {
 public:
  // A header with these names (at least one).
  static TabularHeader fromNames(std::vector<std::string> columnNames);

  const std::vector<std::string>& columnNames() const;

 private:
  struct State;
  explicit TabularHeader(std::shared_ptr<State> state);
  friend std::optional<TabularHeader> readHeaderFile(const std::string& path);

  std::shared_ptr<State> state_;
};

// Nothing when the path names no existing file (a directory, nothing, or an error of the
// test); otherwise the header of the file's first line. The file is opened now (a failure
// to open raises support::InputError now); its first line is read at the first use.
std::optional<TabularHeader> readHeaderFile(const std::string& path);

// The header step over `lines`. Without a header, every line passes. With one, the first
// column name is taken when the step starts (its first pull, even on an empty stream),
// and the first line is dropped when its text up to the first TAB equals that name
// exactly; every later line passes.
support::LineStreamPtr processHeader(const std::optional<TabularHeader>& header,
                                     support::LineStreamPtr lines);

}  // namespace vantu
