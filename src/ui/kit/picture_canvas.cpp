/*
 * Paints pictures on an ARGB32 cairo image surface and converts them to RGBA GdkPixbufs.
 * PaintPicture owns the surface and context for a single paint call. The helpers set colours and
 * build paths on whatever context a drawing is given.
 */
#include "ui/kit/picture_canvas.h"

#include <cmath>

namespace pivra::ui {
namespace {

// Cairo keeps premultiplied native-endian ARGB words; GdkPixbuf wants
// straight RGBA bytes.
void CopyToPixbuf(cairo_surface_t* surface, GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int src_stride = cairo_image_surface_get_stride(surface);
  guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
  const int dst_stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    // Each row starts at y times that buffer's own stride, because either buffer may pad a row
    // beyond width times four bytes.
    const auto* in = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t{y} * src_stride);
    guchar* out = dst + std::ptrdiff_t{y} * dst_stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = in[x];
      // Reading whole native-endian words makes the shifts pick the same channels on any byte
      // order.
      const unsigned alpha = argb >> 24;
      const auto straight = [alpha](unsigned channel) {
        // Undoes premultiplication with rounding. A channel stored as 64 under alpha 128 becomes
        // (64*255+64)/128 = 128. A fully transparent pixel comes out as 0 in every colour channel.
        return static_cast<guchar>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
      };
      out[4 * x + 0] = straight((argb >> 16) & 0xFF);
      out[4 * x + 1] = straight((argb >> 8) & 0xFF);
      out[4 * x + 2] = straight(argb & 0xFF);
      out[4 * x + 3] = static_cast<guchar>(alpha);
    }
  }
}

}  // namespace

PixbufPtr PaintPicture(int width, int height, const std::function<void(cairo_t*)>& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  paint(cr);
  cairo_destroy(cr);
  // Flushing makes every drawing operation land in the surface's memory before its bytes are read.
  cairo_surface_flush(surface);
  PixbufPtr pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
  CopyToPixbuf(surface, pixbuf.get());
  cairo_surface_destroy(surface);
  return pixbuf;
}

// 0xRRGGBB is split into cairo's 0..1 channels; for example, 0x2376DC gives red 0x23/255, about
// 0.137.
void SetSourceRgb(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A new sub-path keeps the first arc from being joined by a line to an earlier current point.
  // The four quarter arcs then run clockwise from the top right, and cairo's joining lines between
  // them form the straight sides. With r above half of w or h the arcs overlap.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The fill covers the whole current path, so a path left unfilled before this call is filled too,
// in the disc's colour.
void Disc(cairo_t* cr, double cx, double cy, double r, std::uint32_t rgb) {
  SetSourceRgb(cr, rgb);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
}

}  // namespace pivra::ui
