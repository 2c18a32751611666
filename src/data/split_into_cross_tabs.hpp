#pragma once

// Laying labelled values out as tables. Labels that are every combination of a set of
// leading texts with a set of trailing texts ("BLEU:lc", "BLEU:s", "WER:lc", "WER:s")
// become one cross table, the leading texts titling its rows and the trailing ones its
// columns; every other label becomes a row of a two-column table (label, value).
// Characters are code points; labels are compared by their exact text.

#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/sources/smart_source.hpp"
#include "support/overloaded.hpp"

namespace vantu {

// A consistency failure of the layout, which no input can cause.
class CrossTabError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The leading characters of a label.
struct Prefix {
  std::string text;
  friend auto operator<=>(const Prefix&, const Prefix&) = default;
};
// The characters of a label after a Prefix.
struct Suffix {
  std::string text;
  friend auto operator<=>(const Suffix&, const Suffix&) = default;
};
// Ordered for lookups: every Prefix before every Suffix, then by text.
using TextFragment = std::variant<Prefix, Suffix>;

struct SingleItem {
  std::string label;
  friend bool operator==(const SingleItem&, const SingleItem&) = default;
};
struct CrossTab {
  std::vector<TextFragment> rows;
  std::vector<TextFragment> columns;
  friend bool operator==(const CrossTab&, const CrossTab&) = default;
};
using SplitItem = std::variant<SingleItem, CrossTab>;

template <typename V>
struct TableWithValues {
  std::vector<std::string> header;
  std::vector<std::pair<std::string, std::vector<V>>> rows;
  friend bool operator==(const TableWithValues&, const TableWithValues&) = default;
};

// A set of fragments that lists its members in the order they first entered.
class PartnerSet {
 public:
  PartnerSet() = default;
  explicit PartnerSet(const std::vector<TextFragment>& fragments);  // first occurrences
  // Adds the fragment at the end unless it is already there.
  void insert(const TextFragment& fragment);
  bool contains(const TextFragment& fragment) const { return index_.contains(fragment); }
  std::size_t size() const { return members_.size(); }
  const std::vector<TextFragment>& members() const { return members_; }
  friend bool operator==(const PartnerSet& a, const PartnerSet& b) { return a.members_ == b.members_; }

 private:
  std::vector<TextFragment> members_;
  std::set<TextFragment> index_;
};

// The members of `first` in order, then those of `second` that `first` lacks.
PartnerSet partnerSetUnion(const PartnerSet& first, const PartnerSet& second);

// A prefix with the suffixes that complete it to a label, numbered by first occurrence.
struct CandidateGroup {
  std::size_t number;
  TextFragment prefix;
  PartnerSet partners;
};

// The prefix's text followed by the suffix's, whichever argument holds which; throws
// CrossTabError "incompatible text fragments" for two fragments of one case.
std::string joinFragments(const TextFragment& row, const TextFragment& column);

// The fragment's text without the white space at the side where the label was cut (the
// end of a Prefix, the start of a Suffix).
std::string fragmentTitle(const TextFragment& fragment);

// 1 for a single item; rows × columns for a cross table of at least two of each, else 0.
std::size_t splitItemSize(const SplitItem& item);

// A cross table with more columns than rows turned so that its columns become its rows.
SplitItem orientCrossTab(const SplitItem& item);

// The group with more partners first; for equal counts the smaller number.
std::weak_ordering compareCandidateGroups(const CandidateGroup& a, const CandidateGroup& b);

// The next item to lay out for the remaining labels (a non-empty list): the cross table
// its search rates largest, or the first label alone when it finds none of at least two
// rows and two columns.
SplitItem bestItem(const std::vector<std::string>& remaining);

// The labels an item covers: its label, or the joins of all its cells.
std::set<std::string> labelsOf(const SplitItem& item);

// Covers all labels with items, in the order of their labels' positions (a repeated label
// counts at its last position), every cross table turned to have its longer side as rows.
std::vector<SplitItem> splitIntoCrossTabs(const std::vector<std::string>& labels);

// The label as a double-quoted string literal with backslash escapes.
inline std::string quotedLabel(std::string_view label) { return quoteSourceText(label); }

template <typename V>
using ValueWriter = std::function<std::string(const V&)>;

namespace cross_tab_detail {

template <typename V>
[[noreturn]] void cannotFind(const std::string& label, const ValueWriter<V>& write,
                             const std::map<std::string, V>& values) {
  std::string message = "Cannot find " + quotedLabel(label) + " in fromList [";
  bool first = true;
  for (const auto& [key, value] : values) {
    if (!first) message += ',';
    first = false;
    message += "(" + quotedLabel(key) + "," + write(value) + ")";
  }
  throw CrossTabError(message + "]");
}

template <typename V>
const V& valueOf(const std::string& label, const ValueWriter<V>& write,
                 const std::map<std::string, V>& values) {
  const auto found = values.find(label);
  if (found == values.end()) cannotFind(label, write, values);
  return found->second;
}

}  // namespace cross_tab_detail

// One item as a table: a single item as the header (rowTitle, valueTitle) and its one
// row; a cross table as the header of an empty text and the column titles, and one row
// per row fragment with the values of its cells in column order. A label missing from
// `values` throws CrossTabError "Cannot find ...".
template <typename V>
TableWithValues<V> tableOfSplitItem(const std::string& rowTitle, const std::string& valueTitle,
                                    const ValueWriter<V>& write,
                                    const std::map<std::string, V>& values, const SplitItem& item) {
  using cross_tab_detail::valueOf;
  TableWithValues<V> table;
  std::visit(support::Overloaded{
                 [&](const SingleItem& single) {
                   table.header = {rowTitle, valueTitle};
                   table.rows.push_back({single.label, {valueOf(single.label, write, values)}});
                 },
                 [&](const CrossTab& crossTab) {
                   table.header.emplace_back();
                   for (const TextFragment& column : crossTab.columns) {
                     table.header.push_back(fragmentTitle(column));
                   }
                   for (const TextFragment& row : crossTab.rows) {
                     std::vector<V> cells;
                     for (const TextFragment& column : crossTab.columns) {
                       cells.push_back(valueOf(joinFragments(row, column), write, values));
                     }
                     table.rows.emplace_back(fragmentTitle(row), std::move(cells));
                   }
                 },
             },
             item);
  return table;
}

// Every run of adjacent tables with two-entry headers joined into one table under the
// run's first header; other tables unchanged.
template <typename V>
std::vector<TableWithValues<V>> mergeTwoColumnTables(std::vector<TableWithValues<V>> tables) {
  std::vector<TableWithValues<V>> merged;
  for (TableWithValues<V>& table : tables) {
    const bool joinsPrevious = table.header.size() == 2 && !merged.empty() &&
                               merged.back().header.size() == 2;
    if (!joinsPrevious) {
      merged.push_back(std::move(table));
      continue;
    }
    auto& rows = merged.back().rows;
    rows.insert(rows.end(), std::make_move_iterator(table.rows.begin()),
                std::make_move_iterator(table.rows.end()));
  }
  return merged;
}

// The tables of labelled values, in the order of the labels. `write` shows a value in the
// message of the (unreachable) failure of a missing label.
template <typename V>
std::vector<TableWithValues<V>> splitIntoTablesWithValues(const ValueWriter<V>& write,
                                                          const std::string& rowTitle,
                                                          const std::string& valueTitle,
                                                          const std::map<std::string, V>& values,
                                                          const std::vector<std::string>& labels) {
  std::vector<TableWithValues<V>> tables;
  for (const SplitItem& item : splitIntoCrossTabs(labels)) {
    tables.push_back(tableOfSplitItem(rowTitle, valueTitle, write, values, item));
  }
  return mergeTwoColumnTables(std::move(tables));
}

}  // namespace vantu
