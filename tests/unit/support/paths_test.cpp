/*
 * Runs joinPath and pathExtension over small tables in which each row fixes one edge of the path
 * rules.
 */
#include "support/paths.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantu::support {
namespace {

TEST(PathRules, JoinAndExtension) {
  // An empty side gives the other side alone, and an absolute text such as "/f" drops the
  // directory.
  struct JoinCase {
    std::string directory, text, joined;
  } joins[] = {
      {"d", "f", "d/f"}, {"d/", "f", "d/f"}, {"", "f", "f"},     {"d", "", "d"},
      {"d", "/f", "/f"}, {".", "test-A/expected.tsv", "./test-A/expected.tsv"},
  };
  for (const JoinCase& c : joins) EXPECT_EQ(support::joinPath(c.directory, c.text), c.joined);
  // Only a dot after the last slash counts, so "a.b/c" has no extension; unlike in
  // std::filesystem, the name ".gz" is all extension.
  struct ExtensionCase {
    std::string path, extension;
  } extensions[] = {
      {"data/out.tsv.gz", ".gz"}, {"a.b/c", ""}, {".gz", ".gz"}, {"d/.gz", ".gz"}, {"x", ""}, {"a.", "."},
  };
  for (const ExtensionCase& c : extensions) EXPECT_EQ(support::pathExtension(c.path), c.extension) << c.path;
}

}  // namespace
}  // namespace vantu::support
