/*
 * Paints the program's pictures without image files: each public function passes a fixed size and
 * one painting function here to PaintPicture and returns the resulting pixbuf. Coordinates are
 * pixels of that size. FillBlueTile and Person are shared by the logo, the user and the new-user
 * pictures. RoundBadge is shared by the two 16-pixel badges, and leaves the source and stroke
 * settings in place for the strokes that follow it.
 */
#include "ui/pictures.h"

#include <cmath>
#include <cstdint>

#include "ui/picture_canvas.h"

namespace pivra::ui {
namespace {

void FillBlueTile(cairo_t* cr, double size) {
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0x3a / 255.0, 0x82 / 255.0, 0xe0 / 255.0);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0x1b / 255.0, 0x4a / 255.0, 0x9c / 255.0);
  // The tile is inset by one pixel on each side, with a corner radius of a fifth of the size: for
  // 64 that is a 62-pixel square with radius 12.8.
  RoundedRectangle(cr, 1, 1, size - 2, size - 2, size / 5);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
}

// Head and shoulders centred on cx, `scale` 1 being 32 pixels tall.
void Person(cairo_t* cr, double cx, double top, double scale) {
  // At scale 1, the head's circle spans from top+2 to top+14 and sits just above the shoulders'
  // peak at top+16.
  cairo_arc(cr, cx, top + 8 * scale, 6 * scale, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, top + 28 * scale);
  // Scaling the unit arc from angle pi to 2 pi draws the upper half of an ellipse, 22*scale wide
  // and 12*scale high, standing on the line top+28*scale.
  cairo_scale(cr, 11 * scale, 12 * scale);
  cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
  // Restoring drops the scale but keeps the path already built; close_path then joins the arc's
  // ends along its flat base.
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
  RoundedRectangle(cr, 15, 31, 34, 23, 4);  // body
  cairo_fill(cr);
  // The keyhole uses the same colour value as the tile gradient's lower stop.
  SetSourceRgb(cr, 0x1b4a9c);  // keyhole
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
  SetSourceRgb(cr, 0x2376DC);
  Person(cr, 13, 1, 0.95);
  Disc(cr, 24, 24, 7.5, 0x2E9E3E);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, 24, 19.5);
  cairo_line_to(cr, 24, 28.5);
  cairo_move_to(cr, 19.5, 24);
  cairo_line_to(cr, 28.5, 24);
  cairo_stroke(cr);
}

// Callers must stroke only after this call, since it sets the white source and the round line caps
// their strokes use.
void RoundBadge(cairo_t* cr, std::uint32_t rgb) {
  Disc(cr, 8, 8, 7.5, rgb);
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
  RoundedRectangle(cr, 1, 1, 46, 46, 48 / 5.0);
  // The save/restore pair limits this clip to the figure, which is kept inside the tile's rounded
  // outline.
  cairo_clip(cr);
  Person(cr, 24, 8, 1.25);
  cairo_restore(cr);
}

}  // namespace

PixbufPtr LogoPicture() {
  return PaintPicture(64, 64, PaintLogo);
}
PixbufPtr NewUserPicture() {
  return PaintPicture(32, 32, PaintNewUser);
}
PixbufPtr EnterPicture() {
  return PaintPicture(16, 16, PaintEnter);
}
PixbufPtr ClosePicture() {
  return PaintPicture(16, 16, PaintClose);
}
PixbufPtr UserPicture() {
  return PaintPicture(48, 48, PaintUser);
}

}  // namespace pivra::ui
