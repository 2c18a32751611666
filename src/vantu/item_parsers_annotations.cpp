// The annotation readers live apart from the other item readers: their header and the
// word-distribution header both name a colon message, with different texts.

#include "vantu/annotation_readers.hpp"
#include "vantu/item_parsers.hpp"

namespace vantu {

ReadResult<std::vector<Annotation>> parseAnnotationsItem(std::string_view text) {
  return annotationsParser(text);
}

ReadResult<std::vector<ObtainedAnnotation>> parseObtainedAnnotationsItem(std::string_view text) {
  return obtainedAnnotationsParser(text);
}

ReadResult<std::vector<Annotation>> parseSegmentsItem(std::string_view text) {
  return segmentsParser(text);
}

}  // namespace vantu
