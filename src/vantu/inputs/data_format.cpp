/*
 * Picks a source's line format by dispatching on the kind of source and, for files and addresses,
 * looking at the end of the name.
 */
#include "vantu/inputs/data_format.hpp"

#include <stdexcept>
#include <variant>

#include "support/fatal.hpp"
#include "support/paths.hpp"

namespace vantu {

DataFormat dataFormatFromPath(std::string_view path) {
  for (std::string_view suffix : compressionExtensions) {
    if (path.ends_with(suffix)) {
      path.remove_suffix(suffix.size());
      // Stopping here removes one suffix at most: "a.jsonl.gz" is Jsonl, but "a.jsonl.gz.gz" still
      // ends in ".gz" and is Tsv.
      break;
    }
  }
  return support::pathExtension(path) == ".jsonl" ? DataFormat::Jsonl : DataFormat::Tsv;
}

DataFormat getDataFormat(const SmartSourceSpec& source) {
  // There is no catch-all overload, so a new kind of source fails to compile until its format is
  // decided.
  struct Visitor {
    DataFormat operator()(const Stdin&) const { return DataFormat::Tsv; }
    DataFormat operator()(const FilePathSpec& file) const { return dataFormatFromPath(file.path); }
    DataFormat operator()(const Http& address) const { return dataFormatFromPath(address.url); }
    DataFormat operator()(const Https& address) const { return dataFormatFromPath(address.url); }
    DataFormat operator()(const GitSpec&) const {
      support::fatal("getDataFormat: a git source is never produced");
    }
    DataFormat operator()(const NoSource&) const { return DataFormat::Tsv; }
  };
  return std::visit(Visitor{}, source);
}

}  // namespace vantu
