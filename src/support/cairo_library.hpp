#pragma once

// cairo, opened on the first chart of a run: its functions, with the types of cairo.h,
// taken from the shared library "libcairo.so.2".

#include <cairo.h>

namespace vantu::support {

struct CairoLibrary {
  decltype(&cairo_create) create;
  decltype(&cairo_destroy) destroy;
  decltype(&cairo_status) status;
  decltype(&cairo_status_to_string) status_to_string;
  decltype(&cairo_save) save;
  decltype(&cairo_restore) restore;
  decltype(&cairo_clip) clip;
  decltype(&cairo_paint) paint;
  decltype(&cairo_stroke) stroke;
  decltype(&cairo_rectangle) rectangle;
  decltype(&cairo_move_to) move_to;
  decltype(&cairo_line_to) line_to;
  decltype(&cairo_set_source_rgb) set_source_rgb;
  decltype(&cairo_set_line_width) set_line_width;
  decltype(&cairo_set_line_cap) set_line_cap;
  decltype(&cairo_set_line_join) set_line_join;
  decltype(&cairo_set_dash) set_dash;
  decltype(&cairo_select_font_face) select_font_face;
  decltype(&cairo_set_font_size) set_font_size;
  decltype(&cairo_font_extents) font_extents;
  decltype(&cairo_text_extents) text_extents;
  decltype(&cairo_show_text) show_text;
  decltype(&cairo_image_surface_create) image_surface_create;
  decltype(&cairo_image_surface_create_from_png) image_surface_create_from_png;
  decltype(&cairo_image_surface_get_data) image_surface_get_data;
  decltype(&cairo_image_surface_get_width) image_surface_get_width;
  decltype(&cairo_image_surface_get_height) image_surface_get_height;
  decltype(&cairo_image_surface_get_stride) image_surface_get_stride;
  decltype(&cairo_surface_flush) surface_flush;
  decltype(&cairo_surface_status) surface_status;
  decltype(&cairo_surface_write_to_png_stream) surface_write_to_png_stream;
  decltype(&cairo_surface_destroy) surface_destroy;
};

// cairo, loaded once, on the first call (from any thread). Throws LibraryNotLoaded
// (support/shared_library.hpp) when the library or one of its functions cannot be loaded;
// a later call tries again.
const CairoLibrary& cairoLibrary();

// The functions of the cairo with this soname, opened now (and never closed).
CairoLibrary loadCairoLibrary(const char* soname);

}  // namespace vantu::support
