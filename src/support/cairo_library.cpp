/*
 * Looks up cairo's functions by name in the shared library and hands them out as a table of
 * pointers, built anew by loadCairoLibrary and kept once for the process by cairoLibrary.
 */
#include "support/cairo_library.hpp"

#include "support/shared_library.hpp"

namespace vantu::support {

CairoLibrary loadCairoLibrary(const char* soname) {
  const SharedLibrary library(soname);
  CairoLibrary cairo{};
// One name gives both the member and the symbol: create fills cairo.create from "cairo_create". A
// member missing from this list would stay null from the {} above.
#define VANTU_BIND_CAIRO(function) library.bind(cairo.function, "cairo_" #function)
  VANTU_BIND_CAIRO(create);
  VANTU_BIND_CAIRO(destroy);
  VANTU_BIND_CAIRO(status);
  VANTU_BIND_CAIRO(status_to_string);
  VANTU_BIND_CAIRO(save);
  VANTU_BIND_CAIRO(restore);
  VANTU_BIND_CAIRO(clip);
  VANTU_BIND_CAIRO(paint);
  VANTU_BIND_CAIRO(stroke);
  VANTU_BIND_CAIRO(rectangle);
  VANTU_BIND_CAIRO(move_to);
  VANTU_BIND_CAIRO(line_to);
  VANTU_BIND_CAIRO(set_source_rgb);
  VANTU_BIND_CAIRO(set_line_width);
  VANTU_BIND_CAIRO(set_line_cap);
  VANTU_BIND_CAIRO(set_line_join);
  VANTU_BIND_CAIRO(set_dash);
  VANTU_BIND_CAIRO(select_font_face);
  VANTU_BIND_CAIRO(set_font_size);
  VANTU_BIND_CAIRO(font_extents);
  VANTU_BIND_CAIRO(text_extents);
  VANTU_BIND_CAIRO(show_text);
  VANTU_BIND_CAIRO(image_surface_create);
  VANTU_BIND_CAIRO(image_surface_create_from_png);
  VANTU_BIND_CAIRO(image_surface_get_data);
  VANTU_BIND_CAIRO(image_surface_get_width);
  VANTU_BIND_CAIRO(image_surface_get_height);
  VANTU_BIND_CAIRO(image_surface_get_stride);
  VANTU_BIND_CAIRO(surface_flush);
  VANTU_BIND_CAIRO(surface_status);
  VANTU_BIND_CAIRO(surface_write_to_png_stream);
  VANTU_BIND_CAIRO(surface_destroy);
#undef VANTU_BIND_CAIRO
  return cairo;
}

const CairoLibrary& cairoLibrary() {
  // An exception from the load leaves the static uninitialised, which is what lets a later call
  // try again.
  static const CairoLibrary cairo = loadCairoLibrary("libcairo.so.2");
  return cairo;
}

}  // namespace vantu::support
