#pragma once

// The line format of a source: TAB-separated lines or JSON lines, told by the name.

#include <string_view>

#include "data/sources/smart_source.hpp"

namespace vantu {

enum class DataFormat { Tsv, Jsonl };

// Jsonl when the name, with one trailing ".gz", ".xz" or ".bz2" removed, has the
// extension ".jsonl" (case-sensitive; a "?query" belongs to the extension); else Tsv.
DataFormat dataFormatFromPath(std::string_view path);

// Standard input and NoSource: Tsv; files and addresses by their text (dataFormatFromPath).
// GitSpec is never produced and is a fatal program error here.
DataFormat getDataFormat(const SmartSourceSpec& source);

}  // namespace vantu
