#include "ui/pictures.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace pivra::ui {
namespace {

using Painter = void (*)(cairo_t*);

void SetRgb(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillBlueTile(cairo_t* cr, double size) {
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0x3a / 255.0, 0x82 / 255.0, 0xe0 / 255.0);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0x1b / 255.0, 0x4a / 255.0, 0x9c / 255.0);
  RoundedRect(cr, 1, 1, size - 2, size - 2, size / 5);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
}

// Head and shoulders centred on cx, `scale` 1 being 32 pixels tall.
void Person(cairo_t* cr, double cx, double top, double scale) {
  cairo_arc(cr, cx, top + 8 * scale, 6 * scale, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, top + 28 * scale);
  cairo_scale(cr, 11 * scale, 12 * scale);
  cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void PaintLogo(cairo_t* cr) {
  FillBlueTile(cr, 64);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 5);
  cairo_arc(cr, 32, 27, 10, M_PI, 2 * M_PI);  // shackle
  cairo_line_to(cr, 42, 32);
  cairo_move_to(cr, 22, 27);
  cairo_line_to(cr, 22, 32);
  cairo_stroke(cr);
  RoundedRect(cr, 15, 31, 34, 23, 4);  // body
  cairo_fill(cr);
  SetRgb(cr, 0x1b4a9c);  // keyhole
  cairo_arc(cr, 32, 40, 4, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_move_to(cr, 30, 42);
  cairo_line_to(cr, 34, 42);
  cairo_line_to(cr, 35, 49);
  cairo_line_to(cr, 29, 49);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void PaintNewUser(cairo_t* cr) {
  SetRgb(cr, 0x2376DC);
  Person(cr, 13, 1, 0.95);
  SetRgb(cr, 0x2E9E3E);
  cairo_arc(cr, 24, 24, 7.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, 24, 19.5);
  cairo_line_to(cr, 24, 28.5);
  cairo_move_to(cr, 19.5, 24);
  cairo_line_to(cr, 28.5, 24);
  cairo_stroke(cr);
}

void RoundBadge(cairo_t* cr, std::uint32_t rgb) {
  SetRgb(cr, rgb);
  cairo_arc(cr, 8, 8, 7.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void PaintEnter(cairo_t* cr) {
  RoundBadge(cr, 0x2E9E3E);
  cairo_move_to(cr, 4, 8);
  cairo_line_to(cr, 11.5, 8);
  cairo_move_to(cr, 8.5, 4.5);
  cairo_line_to(cr, 12, 8);
  cairo_line_to(cr, 8.5, 11.5);
  cairo_stroke(cr);
}

void PaintClose(cairo_t* cr) {
  RoundBadge(cr, 0xD23B2B);
  cairo_move_to(cr, 5, 5);
  cairo_line_to(cr, 11, 11);
  cairo_move_to(cr, 11, 5);
  cairo_line_to(cr, 5, 11);
  cairo_stroke(cr);
}

void PaintUser(cairo_t* cr) {
  FillBlueTile(cr, 48);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_save(cr);
  RoundedRect(cr, 1, 1, 46, 46, 48 / 5.0);
  cairo_clip(cr);
  Person(cr, 24, 8, 1.25);
  cairo_restore(cr);
}

// Cairo keeps premultiplied native-endian ARGB words; GdkPixbuf wants
// straight RGBA bytes.
PixbufPtr ToPixbuf(cairo_surface_t* surface, int size) {
  PixbufPtr pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int src_stride = cairo_image_surface_get_stride(surface);
  guchar* dst = gdk_pixbuf_get_pixels(pixbuf.get());
  const int dst_stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < size; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(src + y * src_stride);
    guchar* out = dst + y * dst_stride;
    for (int x = 0; x < size; ++x) {
      const std::uint32_t argb = in[x];
      const unsigned alpha = argb >> 24;
      const auto straight = [alpha](unsigned channel) {
        return static_cast<guchar>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
      };
      out[4 * x + 0] = straight((argb >> 16) & 0xFF);
      out[4 * x + 1] = straight((argb >> 8) & 0xFF);
      out[4 * x + 2] = straight(argb & 0xFF);
      out[4 * x + 3] = static_cast<guchar>(alpha);
    }
  }
  return pixbuf;
}

PixbufPtr Draw(int size, Painter paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  PixbufPtr pixbuf = ToPixbuf(surface, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace

PixbufPtr LogoPicture() {
  return Draw(64, PaintLogo);
}
PixbufPtr NewUserPicture() {
  return Draw(32, PaintNewUser);
}
PixbufPtr EnterPicture() {
  return Draw(16, PaintEnter);
}
PixbufPtr ClosePicture() {
  return Draw(16, PaintClose);
}
PixbufPtr UserPicture() {
  return Draw(48, PaintUser);
}

}  // namespace pivra::ui
