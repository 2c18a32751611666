#include "vantu/metrics/bio.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <variant>

#include "vantu/metrics/precision_recall.hpp"

namespace vantu {

// GoogleTest finds printers by argument-dependent lookup, so they stand in vantu itself; inside
// the unnamed namespace below they would not be found.
void PrintTo(const BIOLabel& label, std::ostream* out) { *out << formatBioLabel(label); }
void PrintTo(const TaggedEntity& e, std::ostream* out) {
  *out << "(" << e.span.start << ", " << e.span.end << ", " << e.entityType << ", "
       << (e.normalizedValue ? *e.normalizedValue : "absent") << ")";
}

namespace {

Beginning b(std::string type, std::optional<std::string> value = std::nullopt) {
  return Beginning{std::move(type), std::move(value)};
}
Inside i(std::string type, std::optional<std::string> value = std::nullopt) {
  return Inside{std::move(type), std::move(value)};
}
// Positions count the labels of a line from 1 and the end is inclusive, so a single label in third
// place is entity(3, 3, type).
TaggedEntity entity(std::int64_t start, std::int64_t end, std::string type,
                    std::optional<std::string> value = std::nullopt) {
  return TaggedEntity{TaggedSpan{start, end}, std::move(type), std::move(value)};
}

using Entities = std::vector<TaggedEntity>;

TEST(BioLabelParser, ReadsOneLabelAndLeavesTheRest) {
  struct Case {
    std::string text;
    BIOLabel label;
    std::string rest;
  };
  // The first '-' or '_' after the letter is the separator and later ones belong to the type, so
  // "B--x" has the type "-x". The first '/' ends the type and the value runs on to white space:
  // "B-path/a/b" gives "path" and "a/b". A '/' with no value behind it is not consumed, which is
  // why "B-city/" leaves "/". An O needs nothing after it, so "OTHER" reads as Outside and leaves
  // "THER".
  const Case cases[] = {
      {"O", Outside{}, ""},
      {"O B-city", Outside{}, " B-city"},
      {"OTHER", Outside{}, "THER"},
      {"O-city", Outside{}, "-city"},
      {"B-city", b("city"), ""},
      {"B_city", b("city"), ""},
      {"I-city/OSLO I-x", i("city", "OSLO"), " I-x"},
      {"I-x", i("x"), ""},
      {"B-date/2019-05-01", b("date", "2019-05-01"), ""},
      {"B-path/a/b", b("path", "a/b"), ""},
      {"B-city/OSLO/NORTH", b("city", "OSLO/NORTH"), ""},
      {"B-city/a_b", b("city", "a_b"), ""},
      {"B-first-name", b("first-name"), ""},
      {"B__x", b("_x"), ""},
      {"B_-x", b("-x"), ""},
      {"B--x", b("-x"), ""},
      {"B-City/Oslo", b("City", "Oslo"), ""},
      {"B-city/", b("city"), "/"},
      {"B-city/ O", b("city"), "/ O"},
      // Every character of the white-space set ends a type; U+0085 and U+2028 do not.
      {"B-city\u00a0x", b("city"), "\u00a0x"},
      {"B-city\u3000x", b("city"), "\u3000x"},
      {"B-city\fx", b("city"), "\fx"},
      {"B-city\vx", b("city"), "\vx"},
      {"B-city/a\u00a0b", b("city", "a"), "\u00a0b"},
      {"B-ci\u0085ty\u2028/v\u2028", b("ci\u0085ty\u2028", "v\u2028"), ""},
      {"B-\U0001F600", b("\U0001F600"), ""},
  };
  for (const Case& c : cases) {
    std::size_t position = 0;
    std::string error;
    const std::optional<BIOLabel> label = bioLabelParser(c.text, position, error);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(label.has_value()) << c.text << ": " << error;
    EXPECT_EQ(*label, c.label) << c.text;
    EXPECT_EQ(c.text.substr(position), c.rest) << c.text;
  }
}

TEST(BioLabelParser, FailsWithTheMessageOfTheFailingStep) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The message tells how far the reading got. "string" means a wrong letter or separator, "not
  // enough input" means the text ended where more was needed, and takeWhile1 means there was text
  // but no character fit for a type, as in "B-/x".
  const Case cases[] = {
      {"b-city", "string"}, {"E-city", "string"}, {"Bx", "string"},  {"o", "string"},
      {"i-city", "string"}, {" B-x", "string"},   {"B", "not enough input"},
      {"B-", "not enough input"},                 {"", "not enough input"},
      {"B- x", "Failed reading: takeWhile1"},     {"B-/x", "Failed reading: takeWhile1"},
      {"I_\u00a0x", "Failed reading: takeWhile1"},
  };
  for (const Case& c : cases) {
    std::size_t position = 0;
    std::string error;
    EXPECT_FALSE(bioLabelParser(c.text, position, error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    // A failed read leaves the position where it was, even after the letter and separator had
    // matched.
    EXPECT_EQ(position, 0u) << c.text;
  }
}

// The separator read is not kept in the label: "B_city" is written back as "B-city", and the
// messages for inconsistent sequences show the same form.
TEST(FormatBioLabel, WritesTheDashSeparator) {
  EXPECT_EQ(formatBioLabel(Outside{}), "O");
  EXPECT_EQ(formatBioLabel(b("city")), "B-city");
  EXPECT_EQ(formatBioLabel(b("city", "OSLO")), "B-city/OSLO");
  EXPECT_EQ(formatBioLabel(i("date")), "I-date");
  EXPECT_EQ(formatBioLabel(i("date", "a/b")), "I-date/a/b");
}

TEST(ParseBioEntities, TurnsALabelLineIntoEntities) {
  struct Case {
    const char* line;
    Entities entities;
  };
  // A B directly after a label of the same type starts a new entity, so "B-city B-city" gives two.
  // The values within one entity are joined by '_' and labels without a value add nothing: "2019",
  // none and "05" become "2019_05". With no value at all the entity has none.
  const Case cases[] = {
      {"", {}},
      {" \t  ", {}},
      {"O O O", {}},
      {"B-city I-city O B-city", {entity(1, 2, "city"), entity(4, 4, "city")}},
      {"B-city B-city", {entity(1, 1, "city"), entity(2, 2, "city")}},
      {"O O B-x", {entity(3, 3, "x")}},
      {"B_city I-city", {entity(1, 2, "city")}},
      {"\tB-city   I-city \t", {entity(1, 2, "city")}},
      {"B-city/NEW I-city/YORK O", {entity(1, 2, "city", "NEW_YORK")}},
      {"B-date/2019 I-date I-date/05", {entity(1, 3, "date", "2019_05")}},
      {"B-city/OSLO I-city", {entity(1, 2, "city", "OSLO")}},
      {"B-city I-city/a_b", {entity(1, 2, "city", "a_b")}},
      {"O B-city/OSLO O B-date/2019-05-01 I-date",
       {entity(2, 2, "city", "OSLO"), entity(4, 5, "date", "2019-05-01")}},
  };
  for (const Case& c : cases) {
    const ReadResult<Entities> read = parseBioEntities(c.line);
    ASSERT_TRUE(std::holds_alternative<Entities>(read))
        << c.line << ": " << std::get<ReadFailure>(read).message;
    EXPECT_EQ(std::get<Entities>(read), c.entities) << c.line;
  }
}

TEST(ParseBioEntities, RejectsLinesWithTheirMessage) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Two kinds of failure are told apart. Text that cannot be read as labels leaves a rest,
  // reported as "endOfInput": "OTHER" stops after its O. Readable labels in a wrong order are
  // reported by their group, the run between two O labels, so "B-city O I-city" names only
  // `I-city`.
  const Case cases[] = {
      {"B-city x", "endOfInput"},
      {"b-city", "endOfInput"},
      {"OTHER", "endOfInput"},
      {"B- O", "endOfInput"},
      {"B-city/ O", "endOfInput"},
      {"O\u00a0O", "endOfInput"},
      {"B-city\nO", "endOfInput"},
      {"I-city", "inconsistent label sequence `I-city`"},
      {"B-city O I-city", "inconsistent label sequence `I-city`"},
      {"B-city I-date", "inconsistent label sequence `B-city I-date`"},
      {"I-a I-a", "inconsistent label sequence `I-a I-a`"},
      {"B-x I-y I-x", "inconsistent label sequence `B-x I-y I-x`"},
      {"B-City I-city", "inconsistent label sequence `B-City I-city`"},
      {"I-a O I-b", "inconsistent label sequence `I-a`"},
      {"B_city/OSLO I-town", "inconsistent label sequence `B-city/OSLO I-town`"},
      // Only the first inconsistent group is named, never the whole line.
      {"B-a I-a O B-b I-c/v O I-d", "inconsistent label sequence `B-b I-c/v`"},
  };
  for (const Case& c : cases) {
    // Both readers must give the same messages. Even the reader that drops values names them, as
    // in `B-city/OSLO I-town`.
    for (const auto reader : {&parseBioEntities, &parseBioEntitiesWithoutValues}) {
      const ReadResult<Entities> read = reader(c.line);
      ASSERT_TRUE(std::holds_alternative<ReadFailure>(read)) << c.line;
      EXPECT_EQ(std::get<ReadFailure>(read).message, c.message) << c.line;
    }
  }
}

TEST(ParseBioEntitiesWithoutValues, DropsTheValuesAfterBuildingTheEntities) {
  // NEW and YORK must not show up in the result, while the spans stay those of the full labels.
  const ReadResult<Entities> read = parseBioEntitiesWithoutValues("B-city/NEW I-city/YORK O B-x/1");
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(std::get<Entities>(read), (Entities{entity(1, 2, "city"), entity(4, 4, "x")}));
  const TaggedEntity oslo = entity(1, 1, "city", "OSLO");
  const TaggedEntity bergen = entity(1, 1, "city", "BERGEN");
  // Equality includes the value, and a missing value differs from a present one. Only after
  // erasing do two entities of the same span and type compare equal.
  EXPECT_NE(oslo, bergen);
  EXPECT_NE(oslo, entity(1, 1, "city"));
  EXPECT_EQ(eraseNormalizedValue(oslo), eraseNormalizedValue(bergen));
}

// The comparison is strict: entities with equal starts give false in both orders, whatever their
// ends.
TEST(BioStartsAfter, ComparesTheStartsOnly) {
  EXPECT_TRUE(bioStartsAfter(entity(3, 3, "x"), entity(2, 5, "y")));
  EXPECT_FALSE(bioStartsAfter(entity(2, 5, "y"), entity(3, 3, "x")));
  EXPECT_FALSE(bioStartsAfter(entity(2, 2, "x"), entity(2, 4, "x")));
  EXPECT_FALSE(bioStartsAfter(entity(2, 4, "x"), entity(2, 2, "x")));
}

// The per-item step of BIO-F1 and BIO-F1-Labels counts matches with these readers, the
// entity equality and bioStartsAfter.
TEST(BioItemMatching, CountsMatchingEntitiesUnderBothReaders) {
  struct Case {
    const char* expected;
    const char* output;
    std::size_t withValues;
    std::size_t withoutValues;
    std::size_t expectedCount;
    std::size_t outputCount;
  };
  // An entity matches whole or not at all: "B-city I-city" spans 1 to 2 and "B-city O" only 1 to
  // 1, so the count is 0 under both readers. OSLO against BERGEN matches only once the values are
  // dropped.
  const Case cases[] = {
      {"O B-city/OSLO", "O B-city/OSLO", 1, 1, 1, 1},
      {"O B-city/OSLO", "O B-city/BERGEN", 0, 1, 1, 1},
      {"O B-city/OSLO", "O B-city", 0, 1, 1, 1},
      {"B-city I-city", "B-city O", 0, 0, 1, 1},
      {"B-city I-city", "B-town I-town", 0, 0, 1, 1},
      {"O O O", "B-city O O", 0, 0, 0, 1},
      {"B-x O B-y", "B-x O B-z", 1, 1, 2, 2},
  };
  // Returns the matches, the expected entities and the output entities, in that order. A line that
  // cannot be read makes std::get throw, which fails the test.
  const auto matches = [](auto reader, const char* expected, const char* output) {
    const Entities e = std::get<Entities>(reader(expected));
    const Entities o = std::get<Entities>(reader(output));
    return std::tuple{orderedMatchCount(std::equal_to<TaggedEntity>{}, &bioStartsAfter, e, o),
                      e.size(), o.size()};
  };
  for (const Case& c : cases) {
    // The two entity counts are the same for both readers; only the number of matches may differ.
    EXPECT_EQ(matches(&parseBioEntities, c.expected, c.output),
              std::tuple(c.withValues, c.expectedCount, c.outputCount))
        << c.expected << " | " << c.output;
    EXPECT_EQ(matches(&parseBioEntitiesWithoutValues, c.expected, c.output),
              std::tuple(c.withoutValues, c.expectedCount, c.outputCount))
        << c.expected << " | " << c.output;
  }
}

}  // namespace
}  // namespace vantu
