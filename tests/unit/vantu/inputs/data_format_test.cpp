/*
 * Checks that the data format follows from the name of a source, without opening it: JSON Lines
 * for a .jsonl ending, with or without one compression suffix, and TSV otherwise.
 */
#include "vantu/inputs/data_format.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vantu {
namespace {

// Matching is case-sensitive and strips a single compression suffix: "out.jsonl.gz.bz2" leaves
// "out.jsonl.gz", which is TSV. A query string also hides the ending.
TEST(DataFormat, IsDecidedByTheNameAlone) {
  struct Case {
    std::string name;
    DataFormat format;
  } cases[] = {
      {"out.jsonl", DataFormat::Jsonl},
      {"dev-0/out.jsonl.gz", DataFormat::Jsonl},
      {"out.jsonl.xz", DataFormat::Jsonl},
      {"out.jsonl.bz2", DataFormat::Jsonl},
      {".jsonl", DataFormat::Jsonl},
      {"https://example.com/data/out.jsonl", DataFormat::Jsonl},
      {"out.tsv", DataFormat::Tsv},
      {"out.tsv.gz", DataFormat::Tsv},
      {"in.tsv.bz2", DataFormat::Tsv},
      {"out.JSONL", DataFormat::Tsv},
      {"out.Jsonl", DataFormat::Tsv},
      {"out.jsonl.GZ", DataFormat::Tsv},
      {"out.jsonl.gz.bz2", DataFormat::Tsv},
      {"out", DataFormat::Tsv},
      {"data.old/out", DataFormat::Tsv},
      {"https://example.com/out.jsonl?version=2", DataFormat::Tsv},
  };
  for (const Case& c : cases) EXPECT_EQ(dataFormatFromPath(c.name), c.format) << c.name;

  EXPECT_EQ(getDataFormat(FilePathSpec{"a/out.jsonl.xz"}), DataFormat::Jsonl);
  EXPECT_EQ(getDataFormat(Https{"https://example.com/out.jsonl"}), DataFormat::Jsonl);
  EXPECT_EQ(getDataFormat(Http{"http://example.com/out.tsv"}), DataFormat::Tsv);
  // A source without a name falls back to TSV.
  EXPECT_EQ(getDataFormat(Stdin{}), DataFormat::Tsv);
  EXPECT_EQ(getDataFormat(NoSource{}), DataFormat::Tsv);
  // A Git source is refused with an exception rather than given the default.
  EXPECT_THROW(getDataFormat(GitSpec{"a", "b"}), std::logic_error);
}
}  // namespace
}  // namespace vantu
