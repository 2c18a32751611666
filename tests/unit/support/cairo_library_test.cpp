#include "support/cairo_library.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fixtures/library_loading.hpp"

namespace vantu::support {
namespace {

TEST(CairoLibraryTest, AMissingLibraryIsNamedWithTheLoadersReason) {
  vantu::testing::expectMissingLibraryNamed(loadCairoLibrary, "libcairo.so.no-such-version");
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::uint32_t pixelAt(const CairoLibrary& cairo, cairo_surface_t* surface, int x, int y) {
  std::uint32_t pixel;
  const unsigned char* data = cairo.image_surface_get_data(surface);
  std::memcpy(&pixel, data + y * cairo.image_surface_get_stride(surface) + x * 4, 4);
  return pixel;
}

TEST(CairoLibraryTest, TheLoadedFunctionsDrawAndWriteAPng) {
  const CairoLibrary& cairo = cairoLibrary();
  EXPECT_EQ(&cairo, &cairoLibrary());
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo.image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10), cairo.surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo.create(surface.get()), cairo.destroy);
  cairo_t* cr = context.get();
  cairo.set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo.paint(cr);
  cairo.set_source_rgb(cr, 1.0, 0.0, 0.0);
  cairo.rectangle(cr, 10.0, 0.0, 10.0, 10.0);
  cairo.clip(cr);
  cairo.paint(cr);
  cairo.surface_flush(surface.get());
  ASSERT_EQ(cairo.status(cr), CAIRO_STATUS_SUCCESS) << cairo.status_to_string(cairo.status(cr));

  EXPECT_EQ(pixelAt(cairo, surface.get(), 5, 5), 0xffffffffu);
  EXPECT_EQ(pixelAt(cairo, surface.get(), 15, 5), 0xffff0000u);
  std::string png;
  ASSERT_EQ(cairo.surface_write_to_png_stream(surface.get(), appendBytes, &png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace vantu::support
