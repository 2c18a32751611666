#pragma once

// From a specification to the data sources of an evaluation: the challenge layout on
// disk (a directory per test, files with default names) resolved into the expected,
// input and output sources, with the missing-path errors of that layout.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/sources/header.hpp"
#include "data/sources/smart_source.hpp"
#include "vantu/inputs/data_source.hpp"
#include "vantu/inputs/options.hpp"

namespace vantu {

// The extensions of output files, TSV before JSON lines.
inline constexpr std::array<std::string_view, 2> outFileExtensions = {"tsv", "jsonl"};

// The eight patterns of the several-outputs form, in order: out-*.tsv, out-*.tsv.gz,
// out-*.tsv.xz, out-*.tsv.bz2, then the same for jsonl.
const std::vector<std::string>& multipleOutPatterns();

// Whether a file name matches a pattern in which "*" stands for any run of characters
// (the empty run included) except "/", and every other character for itself.
bool globMatches(std::string_view pattern, std::string_view name);

// The several outputs of a test directory, or nothing. Only with the out file name
// "out.tsv" exactly, and only when out.tsv and out.jsonl (plain or compressed) are not
// both present: the entries of the out test directory matching the patterns, joined to
// it, pattern by pattern (by name within one pattern). Never fails: a missing or
// unreadable directory gives nothing.
std::optional<std::vector<std::string>> findOutFiles(const std::string& outDirectory,
                                                     const std::string& testName,
                                                     const std::string& outFile);

// The output sources of a specification: those of findOutFiles, or the one output of
// the single-output resolution (for "out.tsv": out.tsv, then out.jsonl). Throws
// VantuException NoOutFile, NoOutDirectory or NoOutTestDirectory.
std::vector<SmartSourceSpec> outputSources(const std::string& outDirectory, const std::string& testName,
                                           const std::string& outFile);

// One data source per output, all sharing one challenge part. The expected source is
// resolved first, then the input (only when `forceInput` is on, or a scheme has the metric
// CharMatch or a feature filter), then the outputs, then the input and output headers
// (read from the expected directory itself). The first missing path raises its
// VantuException; no data file is opened. Standard input named by more than one of the
// expected, input (when needed) and output sources is refused (OtherException) before
// the headers are read.
std::vector<DataSource> collectDataSources(bool forceInput, const VantuSpecification& specification);

// The header of the specification's --in-header file, read from the expected directory
// itself (the out directory without one; an absolute name stands for itself); nothing
// without one. A missing file raises NoHeaderFile with the joined path.
std::optional<TabularHeader> specificationInputHeader(const VantuSpecification& specification);

// One source of a run and what it stands for ("the expected data").
struct SourceRole {
  std::string role;
  SmartSourceSpec source;
};
// Refuses (OtherException) standard input given for more than one of the sources:
// "Standard input (-) can be read by only one source, but it is given for the expected
// data and the output".
void checkStandardInputReadOnce(const std::vector<SourceRole>& sources);

}  // namespace vantu
