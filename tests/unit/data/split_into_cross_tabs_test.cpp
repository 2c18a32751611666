/*
 * Checks how a flat list of metric labels is divided into cross tables and single items, and how
 * these are laid out with their values. A label is cut into a prefix and a suffix, and prefixes
 * that share suffixes form the two sides of a table. The tests cover the choice of one item from
 * the remaining labels, the ordered split of a whole list, and the final tables, followed by the
 * smaller operations on fragments, partner sets and candidate groups. Items are compared through
 * describe, which shows the sides and their orientation in one string.
 */
#include "data/split_into_cross_tabs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vantu {
namespace {

using Labels = std::vector<std::string>;

std::string joinedTexts(const std::vector<TextFragment>& fragments) {
  std::string text;
  for (const TextFragment& fragment : fragments) {
    // The comma depends on the text so far, not on the position, so an empty first fragment leaves
    // no trace in the result.
    if (!text.empty()) text += ',';
    text += std::visit([](const auto& piece) { return piece.text; }, fragment);
  }
  return text;
}

// "P" or "S" when every fragment of the list is of that case.
std::string caseOf(const std::vector<TextFragment>& fragments) {
  const auto isPrefix = [](const TextFragment& f) { return std::holds_alternative<Prefix>(f); };
  // An empty list satisfies all_of and therefore reads as "P".
  if (std::all_of(fragments.begin(), fragments.end(), isPrefix)) return "P";
  if (std::none_of(fragments.begin(), fragments.end(), isPrefix)) return "S";
  return "mixed";
}

// A single item as its label; a cross table as "P(rows) S(columns)".
std::string describe(const SplitItem& item) {
  if (const auto* single = std::get_if<SingleItem>(&item)) return single->label;
  const CrossTab& table = std::get<CrossTab>(item);
  // The case of each side is worked out, not assumed, so a turned table reads "S(...) P(...)" and
  // differs from the unturned one.
  return caseOf(table.rows) + "(" + joinedTexts(table.rows) + ") " + caseOf(table.columns) + "(" +
         joinedTexts(table.columns) + ")";
}

// A table needs all its cells: a1, a2 and b1 lack b2, so the first label is returned alone. BLEU
// and BLEU:l are cut as BLE with U and U:l, which leaves neither fragment empty. Cells may share a
// label: a and aa on both sides give aa, aaa, aaa and aaaa, four cells from three labels.
TEST(BestItem, ChoosesTheLargestCandidateTheLaterOnTies) {
  struct Case {
    Labels remaining;
    std::string expected;
  } cases[] = {
      {{"a1", "a2", "b1", "b2"}, "P(a,b) S(1,2)"},
      {{"F1:a", "F1:b", "F2:a", "F2:b"}, "P(F1:,F2:) S(a,b)"},
      {{"BLEU", "BLEU:l", "GLEU", "GLEU:l", "Accuracy"}, "P(BLE,GLE) S(U,U:l)"},
      {{"x-1", "x-2", "x-3", "y-1", "y-2", "y-3"}, "P(x-,y-) S(1,2,3)"},
      {{"a1", "a2", "b1"}, "a1"},
      {{"Accuracy", "BLEU"}, "Accuracy"},
      {{"MSE", "RMSE", "MAE"}, "MSE"},
      {{"abc", "ac", "abbc"}, "P(a,ab) S(c,bc)"},
      {{"a1", "a1", "a2", "b1", "b2"}, "P(a,b) S(1,2)"},
      {{"a", "b"}, "a"},
      {{"aa", "aaa", "aaaa"}, "P(a,aa) S(a,aa)"},
      {{"BLEU", "BLEU:lc", "XEU", "XEU:lc"}, "P(BLE,XE) S(U,U:lc)"},
      // Not an exhaustive search: the fold narrows the columns and never widens them.
      {{"bz", "cx", "az", "c1", "by", "cy", "b1", "bx", "ay", "cz"}, "P(b,c,a) S(z,y)"},
      {{"bx", "ay", "by", "cz", "bz", "cx", "ax", "c1", "a1"}, "bx"},
      {{"ay", "by", "cz", "bz", "cx", "ax", "c1", "a1"}, "P(c,a) S(x,1)"},
      // Cuts fall between code points, never inside one.
      {{"😀x", "😀y", "🙂x", "🙂y"}, "P(😀,🙂) S(x,y)"},
  };
  for (const Case& c : cases) {
    // The failure message uses front(), so a case here needs at least one label.
    EXPECT_EQ(describe(bestItem(c.remaining)), c.expected) << c.remaining.front();
  }
}

TEST(LabelsOf, CoversTheJoinsOfAllCells) {
  // The table is a, ab by c, bc. Its cells join to ac, abc, abc and abbc, and the set keeps abc
  // once.
  EXPECT_EQ(labelsOf(bestItem({"abc", "ac", "abbc"})), (std::set<std::string>{"abbc", "abc", "ac"}));
  EXPECT_EQ(labelsOf(SingleItem{"x"}), std::set<std::string>{"x"});
  // With suffixes as rows the joins still put the prefix first, giving a1 and not 1a.
  const CrossTab turned{{Suffix{"1"}, Suffix{"2"}}, {Prefix{"a"}}};
  EXPECT_EQ(labelsOf(turned), (std::set<std::string>{"a1", "a2"}));
}

// Items are ordered by where their labels stand in the input, not by when they are chosen. In the
// last case bestItem takes bx from all nine labels and the table from the other eight, yet the
// table comes after bz because cx does. Two prefixes by three suffixes are turned, so that the
// longer side becomes the rows.
TEST(SplitIntoCrossTabs, OrdersItemsByTheirLabelsAndTurnsWideTables) {
  struct Case {
    Labels labels;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {}},
      {{"Accuracy", "BLEU:lc", "BLEU:s", "WER:lc", "WER:s", "MAE"},
       {"Accuracy", "P(BLEU:,WER:) S(lc,s)", "MAE"}},
      {{"A:x", "A:y", "A:z", "B:x", "B:y", "B:z"}, {"S(x,y,z) P(A:,B:)"}},
      {{"A", "B", "A"}, {"B", "A"}},  // a repeated label counts at its last position
      {{"bx", "ay", "by", "cz", "bz", "cx", "ax", "c1", "a1"},
       {"bx", "ay", "by", "cz", "bz", "P(c,a) S(x,1)"}},  // the table's first label is cx
  };
  for (const Case& c : cases) {
    std::vector<std::string> described;
    for (const SplitItem& item : splitIntoCrossTabs(c.labels)) described.push_back(describe(item));
    EXPECT_EQ(described, c.expected) << (c.labels.empty() ? "(none)" : c.labels.front());
  }
}

// The tables as lines: header and rows joined by tabs, tables separated by "--".
std::vector<std::string> tableLines(const Labels& labels) {
  std::map<std::string, std::string> values;
  // Each value spells out its own label, so a cell looked up under the wrong label or put in the
  // wrong place shows in the line.
  for (const std::string& label : labels) values[label] = "v(" + label + ")";
  const ValueWriter<std::string> write = [](const std::string& v) { return v; };
  std::vector<std::string> lines;
  for (const auto& table : splitIntoTablesWithValues(write, "metric", "value", values, labels)) {
    if (!lines.empty()) lines.push_back("--");
    // A cross table has an empty first header cell, so its header line starts with a tab.
    std::string header = table.header.at(0);
    for (std::size_t i = 1; i < table.header.size(); ++i) header += "\t" + table.header[i];
    lines.push_back(header);
    for (const auto& [title, cells] : table.rows) {
      std::string line = title;
      for (const std::string& cell : cells) line += "\t" + cell;
      lines.push_back(line);
    }
  }
  return lines;
}

// BLEU and WER end in different letters, so cutting before the last letter gives no shared
// suffixes, and the four labels become rows of one two-column table. The table of aa, aaa and aaaa
// shows v(aaa) twice, once for a with aa and once for aa with a.
TEST(SplitIntoTablesWithValues, LaysOutCrossAndTwoColumnTables) {
  struct Case {
    Labels labels;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {}},
      {{"BLEU"}, {"metric\tvalue", "BLEU\tv(BLEU)"}},
      {{"BLEU", "BLEU:lc", "WER", "WER:lc"},
       {"metric\tvalue", "BLEU\tv(BLEU)", "BLEU:lc\tv(BLEU:lc)", "WER\tv(WER)", "WER:lc\tv(WER:lc)"}},
      {{"BLEU:lc", "BLEU:s", "WER:lc", "WER:s"},
       {"\tlc\ts", "BLEU:\tv(BLEU:lc)\tv(BLEU:s)", "WER:\tv(WER:lc)\tv(WER:s)"}},
      {{"Accuracy", "BLEU:lc", "BLEU:s", "WER:lc", "WER:s", "MAE"},
       {"metric\tvalue", "Accuracy\tv(Accuracy)", "--", "\tlc\ts", "BLEU:\tv(BLEU:lc)\tv(BLEU:s)",
        "WER:\tv(WER:lc)\tv(WER:s)", "--", "metric\tvalue", "MAE\tv(MAE)"}},
      {{"A:x", "A:y", "A:z", "B:x", "B:y", "B:z"},
       {"\tA:\tB:", "x\tv(A:x)\tv(B:x)", "y\tv(A:y)\tv(B:y)", "z\tv(A:z)\tv(B:z)"}},
      // Titles lose the white space at the cut; cells are found under the whole labels.
      {{"dev BLEU", "dev WER", "test BLEU", "test WER"},
       {"\tBLEU\tWER", "dev\tv(dev BLEU)\tv(dev WER)", "test\tv(test BLEU)\tv(test WER)"}},
      {{"aa", "aaa", "aaaa"}, {"\ta\taa", "a\tv(aa)\tv(aaa)", "aa\tv(aaa)\tv(aaaa)"}},
      {{"A", "B", "A"}, {"metric\tvalue", "B\tv(B)", "A\tv(A)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tableLines(c.labels), c.expected) << (c.labels.empty() ? "(none)" : c.labels.front());
  }
}

TEST(TableOfSplitItem, MissingLabelNamesItAndTheWholeMap) {
  // The message lists the map in key order, so a1 comes before b"2 although it is given second
  // here. Labels are quoted with decimal escapes (ó is code point 243), and values pass through
  // the writer, hence the six decimals.
  const std::map<std::string, double> values = {{"b\"2", 0.5}, {"a1", 1.0}};
  const ValueWriter<double> write = [](double v) { return std::to_string(v); };
  try {
    tableOfSplitItem("metric", "value", write, values, SingleItem{"zó"});
    FAIL() << "no failure";
  } catch (const CrossTabError& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot find \"z\\243\" in fromList [(\"a1\",1.000000),(\"b\\\"2\",0.500000)]");
  }
}

// The fragment's case, not the argument order, decides which text comes first, and two of the same
// case cannot be joined. Joining keeps white space on both sides of the cut, since values are
// found under whole labels.
TEST(TextFragments, JoinAndTitle) {
  EXPECT_EQ(joinFragments(Prefix{"BLEU:"}, Suffix{"lc"}), "BLEU:lc");
  EXPECT_EQ(joinFragments(Suffix{"lc"}, Prefix{"BLEU:"}), "BLEU:lc");
  EXPECT_EQ(joinFragments(Prefix{"F1 "}, Suffix{" avg"}), "F1  avg");
  EXPECT_THROW(joinFragments(Prefix{"a"}, Prefix{"b"}), CrossTabError);
  EXPECT_THROW(joinFragments(Suffix{"a"}, Suffix{"b"}), CrossTabError);

  // A title is trimmed only at the cut: the end of a prefix or the start of a suffix. So "lc " as
  // a suffix keeps its space, while a no-break or ideographic space at the cut goes and a
  // zero-width space stays.
  struct Case {
    TextFragment fragment;
    std::string title;
  } cases[] = {
      {Prefix{"BLEU "}, "BLEU"},       {Suffix{" lc"}, "lc"},
      {Suffix{"lc "}, "lc "},          {Prefix{" BLEU"}, " BLEU"},
      {Prefix{"BLEU:"}, "BLEU:"},      {Prefix{" \t\u3000"}, ""},
      {Suffix{"\u00a0lc"}, "lc"},      {Suffix{"\u200blc"}, "\u200blc"},
      {Prefix{"F1\u2028"}, "F1\u2028"},  // a line separator is not white space here
  };
  for (const Case& c : cases) EXPECT_EQ(fragmentTitle(c.fragment), c.title) << c.title;
}

TEST(SplitItemShape, SizeAndOrientation) {
  // A table with a single row has size 0, below the 1 of a single item, so choosing by size never
  // prefers it to a plain label.
  const CrossTab oneByThree{{Prefix{"a"}}, {Suffix{"x"}, Suffix{"y"}, Suffix{"z"}}};
  const CrossTab twoByTwo{{Prefix{"a"}, Prefix{"b"}}, {Suffix{"x"}, Suffix{"y"}}};
  const CrossTab twoByThree{{Prefix{"a"}, Prefix{"b"}}, {Suffix{"x"}, Suffix{"y"}, Suffix{"z"}}};
  EXPECT_EQ(splitItemSize(oneByThree), 0u);
  EXPECT_EQ(splitItemSize(twoByTwo), 4u);
  EXPECT_EQ(splitItemSize(twoByThree), 6u);
  EXPECT_EQ(splitItemSize(SingleItem{"a"}), 1u);
  EXPECT_EQ(describe(orientCrossTab(twoByThree)), "S(x,y,z) P(a,b)");
  // Equal sides are left alone; turning needs more columns than rows.
  EXPECT_EQ(orientCrossTab(twoByTwo), SplitItem(twoByTwo));
  EXPECT_EQ(orientCrossTab(SingleItem{"a"}), SplitItem(SingleItem{"a"}));
}

TEST(CandidateGroups, MorePartnersFirstThenSmallerNumber) {
  const auto partners = [](int count) {
    PartnerSet set;
    // The texts differ by number because a set drops repeats, and the size must equal count.
    for (int i = 0; i < count; ++i) set.insert(Suffix{std::to_string(i)});
    return set;
  };
  std::vector<CandidateGroup> groups = {
      {1, Prefix{"p"}, partners(2)}, {2, Prefix{"q"}, partners(3)}, {3, Prefix{"r"}, partners(2)}};
  // The comparison is three-way, while std::sort wants a "comes before" predicate, hence the test
  // for a negative result. Group 2 leads with three partners; groups 1 and 3 tie on two and fall
  // back to their numbers.
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return compareCandidateGroups(a, b) < 0; });
  std::vector<std::size_t> order;
  for (const CandidateGroup& group : groups) order.push_back(group.number);
  EXPECT_EQ(order, (std::vector<std::size_t>{2, 1, 3}));
}

TEST(PartnerSets, KeepFirstOccurrenceOrder) {
  const Suffix s1{"1"}, s2{"2"}, s3{"3"}, s4{"4"};
  // The union keeps the left set's order and appends what is new from the right: 1 is already
  // there, so only 3 and 4 are added.
  EXPECT_EQ(partnerSetUnion(PartnerSet({s1, s2}), PartnerSet({s3, s1, s4})).members(),
            (std::vector<TextFragment>{s1, s2, s3, s4}));
  EXPECT_EQ(PartnerSet({s2, s1, s2}).members(), (std::vector<TextFragment>{s2, s1}));
  // A prefix and a suffix of the same text are different fragments.
  EXPECT_EQ(PartnerSet({Prefix{"1"}, s1}).size(), 2u);
}

TEST(MergeTwoColumnTables, JoinsOnlyAdjacentTwoColumnTables) {
  using Table = TableWithValues<int>;
  const Table a{{"metric", "value"}, {{"A", {1}}}};
  const Table b{{"other", "header"}, {{"B", {2}}}};
  const Table x{{"", "c1", "c2"}, {{"r", {3, 4}}}};
  const Table c{{"metric", "value"}, {{"C", {5}}}};
  EXPECT_TRUE(mergeTwoColumnTables(std::vector<Table>{}).empty());
  EXPECT_EQ(mergeTwoColumnTables(std::vector<Table>{x}), std::vector<Table>{x});
  // The merged table keeps the first header, and the header of b is dropped although it differs.
  const Table ab{{"metric", "value"}, {{"A", {1}}, {"B", {2}}}};
  // The three-column x stands between b and c, so c stays a table of its own even though its
  // header equals that of ab.
  EXPECT_EQ(mergeTwoColumnTables(std::vector<Table>{a, b, x, c}), (std::vector<Table>{ab, x, c}));
  EXPECT_EQ(mergeTwoColumnTables(std::vector<Table>{x, a, x}), (std::vector<Table>{x, a, x}));
}

}  // namespace
}  // namespace vantu
