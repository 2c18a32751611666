/*
 * Arranges a list of labels into tables whose rows and columns join back into the labels, with
 * single items for what fits no table. Each label is cut at every inner character boundary, and
 * prefixes that share several suffixes become candidate rows. The main loop is greedy: it takes
 * the largest table found among the remaining labels, removes the labels it covers and starts
 * again with a fresh index. At the end the items are put in label order and turned so that no
 * table has more columns than rows.
 */
#include "data/split_into_cross_tabs.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "support/utf8.hpp"

namespace vantu {
namespace {

using support::Overloaded;

// Byte offsets of the code-point boundaries strictly inside the text.
std::vector<std::size_t> innerBoundaries(std::string_view text) {
  std::vector<std::size_t> boundaries;
  std::size_t position = 0;
  while (position < text.size()) {
    // Called for its effect on `position`, which it moves past one character; the decoded value is
    // not needed.
    support::decodeUtf8At(text, position);
    // The end of the text is left out, so both parts of a cut are non-empty; "abc" gives 1 and 2,
    // and a one-character label gives no cut.
    if (position < text.size()) boundaries.push_back(position);
  }
  return boundaries;
}

std::string withoutLeadingSpace(std::string_view text) {
  return std::string(support::trimLeadingSpace(text));
}

std::string withoutTrailingSpace(std::string_view text) {
  return std::string(support::trimTrailingSpace(text));
}

// The index of each prefix to the suffixes that complete it, both in first-occurrence order
// over the labels' splits (each label's split points in increasing order).
struct FragmentIndexEntry {
  Prefix prefix;
  PartnerSet partners;
};

// For "ab" and "ac" the single entry is "a" with the partners "b" and "c". The map holds positions
// rather than pointers, because `entries` may reallocate as it grows.
std::vector<FragmentIndexEntry> fragmentIndex(const std::vector<std::string>& labels) {
  std::vector<FragmentIndexEntry> entries;
  std::map<std::string, std::size_t> entryOfPrefix;
  for (const std::string& label : labels) {
    for (std::size_t cut : innerBoundaries(label)) {
      std::string prefix = label.substr(0, cut);
      const Suffix suffix{label.substr(cut)};
      // The size before the push is the position the new entry will take. The map copies the key,
      // so `prefix` can still be moved from on the next line.
      const auto [found, isNew] = entryOfPrefix.try_emplace(prefix, entries.size());
      if (isNew) entries.push_back({Prefix{std::move(prefix)}, PartnerSet({suffix})});
      else entries[found->second].partners.insert(suffix);
    }
  }
  return entries;
}

void sortGroups(std::vector<CandidateGroup>& groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return compareCandidateGroups(a, b) < 0;
  });
}

// The groups of prefixes with at least two partners, best first.
std::vector<CandidateGroup> numberedGroups(const std::vector<FragmentIndexEntry>& index) {
  std::vector<CandidateGroup> groups;
  for (std::size_t i = 0; i < index.size(); ++i) {
    // The 1-based number records first-occurrence order and stays with the group through
    // narrowing, where it breaks ties.
    if (index[i].partners.size() >= 2) groups.push_back({i + 1, index[i].prefix, index[i].partners});
  }
  sortGroups(groups);
  return groups;
}

// The groups with their partners narrowed to those of `base`, keeping those left with two.
std::vector<CandidateGroup> restrictGroups(const PartnerSet& base,
                                           const std::vector<CandidateGroup>& groups) {
  // The base group, when it is among `groups`, keeps all its partners. Narrowing changes the
  // partner counts, so the result has to be sorted again.
  std::vector<CandidateGroup> restricted;
  for (const CandidateGroup& group : groups) {
    PartnerSet narrowed;
    for (const TextFragment& partner : group.partners.members()) {
      if (base.contains(partner)) narrowed.insert(partner);
    }
    if (narrowed.size() >= 2) restricted.push_back({group.number, group.prefix, std::move(narrowed)});
  }
  sortGroups(restricted);
  return restricted;
}

std::vector<TextFragment> restrictColumns(const std::vector<TextFragment>& columns,
                                          const PartnerSet& partners) {
  std::vector<TextFragment> kept;
  std::copy_if(columns.begin(), columns.end(), std::back_inserter(kept),
               [&](const TextFragment& column) { return partners.contains(column); });
  return kept;
}

// Adds the group's prefix as the first row when that does not shrink the table.
CrossTab step(const CandidateGroup& group, CrossTab current) {
  CrossTab grown;
  grown.rows.push_back(group.prefix);
  grown.rows.insert(grown.rows.end(), current.rows.begin(), current.rows.end());
  grown.columns = restrictColumns(current.columns, group.partners);
  // Equal sizes accept the new row. A 2 by 3 table given a row that shares two columns becomes 3
  // by 2, still 6, and grows; a 2 by 4 table would fall from 8 to 6 and stays as it is.
  if (splitItemSize(current) > splitItemSize(grown)) return current;
  return grown;
}

// The table grown from one base group: the groups narrowed to its partners are added as
// rows from the last to the first, each only when the table does not shrink.
SplitItem candidateItem(const CandidateGroup& base, const std::vector<CandidateGroup>& groups,
                        const std::string& firstLabel) {
  // Each accepted row cuts the columns down to its own partners, so every row joined with every
  // column is a label from the input. For x1, x2, y1, y2 and the base "x", row "y" is added first
  // with size 0, then "x" goes in front and gives 2 by 2. Adding from last to first thus leaves
  // the best group on top.
  const std::vector<CandidateGroup> restricted = restrictGroups(base.partners, groups);
  CrossTab table{{}, base.partners.members()};
  for (auto group = restricted.rbegin(); group != restricted.rend(); ++group) {
    table = step(*group, std::move(table));
  }
  // A table measures either 0 or at least 4, so this catches those lacking two rows or two
  // columns.
  if (splitItemSize(table) <= 1) return SingleItem{firstLabel};
  return table;
}

// The largest candidate; of equal sizes the later one.
SplitItem bestOfBySize(std::vector<SplitItem> candidates) {
  // The list must not be empty; bestItem makes one candidate for each group and returns earlier
  // when there are no groups.
  std::size_t best = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (splitItemSize(candidates[best]) <= splitItemSize(candidates[i])) best = i;
  }
  return std::move(candidates[best]);
}

}  // namespace

PartnerSet::PartnerSet(const std::vector<TextFragment>& fragments) {
  for (const TextFragment& fragment : fragments) insert(fragment);
}

// `index_` rejects duplicates and `members_` keeps the order of first insertion; both must change
// together.
void PartnerSet::insert(const TextFragment& fragment) {
  if (index_.insert(fragment).second) members_.push_back(fragment);
}

PartnerSet partnerSetUnion(const PartnerSet& first, const PartnerSet& second) {
  PartnerSet united = first;
  for (const TextFragment& member : second.members()) united.insert(member);
  return united;
}

// The prefix comes first whichever axis it is on, so swapping rows and columns leaves the labels
// unchanged. Two fragments of the same kind cannot form a label.
std::string joinFragments(const TextFragment& row, const TextFragment& column) {
  return std::visit(
      Overloaded{
          [](const Prefix& prefix, const Suffix& suffix) { return prefix.text + suffix.text; },
          [](const Suffix& suffix, const Prefix& prefix) { return prefix.text + suffix.text; },
          [](const Prefix&, const Prefix&) -> std::string {
            throw CrossTabError("incompatible text fragments");
          },
          [](const Suffix&, const Suffix&) -> std::string {
            throw CrossTabError("incompatible text fragments");
          },
      },
      row, column);
}

// Trims only the side where the label was cut. The fragment itself keeps its spaces, which
// joinFragments needs to rebuild the exact label.
std::string fragmentTitle(const TextFragment& fragment) {
  return std::visit(Overloaded{
                        [](const Prefix& prefix) { return withoutTrailingSpace(prefix.text); },
                        [](const Suffix& suffix) { return withoutLeadingSpace(suffix.text); },
                    },
                    fragment);
}

std::size_t splitItemSize(const SplitItem& item) {
  return std::visit(Overloaded{
                        [](const SingleItem&) -> std::size_t { return 1; },
                        [](const CrossTab& table) -> std::size_t {
                          // Counting a thin table as 0 ranks it below a single item, and lets the
                          // first row be added to an empty table without seeming to shrink it.
                          if (table.rows.size() < 2 || table.columns.size() < 2) return 0;
                          return table.rows.size() * table.columns.size();
                        },
                    },
                    item);
}

SplitItem orientCrossTab(const SplitItem& item) {
  return std::visit(Overloaded{
                        [](const SingleItem& single) -> SplitItem { return single; },
                        [](const CrossTab& table) -> SplitItem {
                          // A 2 by 3 table becomes 3 by 2, after which its rows hold the former
                          // columns; a square table stays as it is.
                          if (table.columns.size() > table.rows.size()) {
                            return CrossTab{table.columns, table.rows};
                          }
                          return table;
                        },
                    },
                    item);
}

// The operands are reversed for the partner count, so that more partners sort first; among equals
// the lower number comes first.
std::weak_ordering compareCandidateGroups(const CandidateGroup& a, const CandidateGroup& b) {
  if (a.partners.size() != b.partners.size()) return b.partners.size() <=> a.partners.size();
  return a.number <=> b.number;
}

SplitItem bestItem(const std::vector<std::string>& remaining) {
  if (remaining.empty()) throw CrossTabError("no labels left to lay out");
  const std::vector<CandidateGroup> groups = numberedGroups(fragmentIndex(remaining));
  // Happens when no prefix has two different suffixes, as with one remaining label or repeats of
  // the same one.
  if (groups.empty()) return SingleItem{remaining.front()};
  std::vector<SplitItem> candidates;
  for (const CandidateGroup& group : groups) {
    candidates.push_back(candidateItem(group, groups, remaining.front()));
  }
  return bestOfBySize(std::move(candidates));
}

// The set may be smaller than rows times columns: rows "a" and "ab" with columns "bc" and "c" form
// "abc" twice, so four cells give three labels.
std::set<std::string> labelsOf(const SplitItem& item) {
  return std::visit(Overloaded{
                        [](const SingleItem& single) { return std::set<std::string>{single.label}; },
                        [](const CrossTab& table) {
                          std::set<std::string> labels;
                          for (const TextFragment& row : table.rows) {
                            for (const TextFragment& column : table.columns) {
                              labels.insert(joinFragments(row, column));
                            }
                          }
                          return labels;
                        },
                    },
                    item);
}

std::vector<SplitItem> splitIntoCrossTabs(const std::vector<std::string>& labels) {
  std::map<std::string, std::size_t> positions;  // 1-based; the last occurrence counts
  for (std::size_t i = 0; i < labels.size(); ++i) positions[labels[i]] = i + 1;

  std::vector<std::pair<std::size_t, SplitItem>> placed;
  std::vector<std::string> remaining = labels;
  while (!remaining.empty()) {
    SplitItem item = bestItem(remaining);
    const std::set<std::string> covered = labelsOf(item);
    // An item is placed by the smallest position among its labels. For x1, z, x2, y1, y2 the table
    // gets key 1 and "z" gets key 2, so the table comes first.
    std::size_t key = std::numeric_limits<std::size_t>::max();
    for (const std::string& label : covered) {
      const auto found = positions.find(label);
      if (found == positions.end()) throw CrossTabError("no position for label " + quotedLabel(label));
      key = std::min(key, found->second);
    }
    const std::size_t removed =
        std::erase_if(remaining, [&](const std::string& label) { return covered.contains(label); });
    // Each pass must shorten `remaining`, or the loop would not end.
    if (removed == 0) throw CrossTabError("a layout item covers no remaining label");
    placed.emplace_back(key, std::move(item));
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<SplitItem> items;
  // Turning the tables comes last and affects only the layout, since the keys and covered labels
  // are already settled.
  for (const auto& [key, item] : placed) items.push_back(orientCrossTab(item));
  return items;
}

}  // namespace vantu
