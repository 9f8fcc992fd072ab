/*
 * Paints the two dialog pictures with cairo. Each public function passes a fixed square size and a
 * private painter that draws in that square's pixel coordinates to PaintPicture, and returns the
 * pixbuf it makes.
 */
#include "ui/dialog_pictures.h"

#include "ui/picture_canvas.h"

namespace pivra::ui {
namespace {

void PaintFloppy(cairo_t* cr) {
  // Body with a cut corner at the top right.
  SetSourceRgb(cr, 0x1F4E9A);
  // The five points trace the outline clockwise from the top left. The 4-pixel diagonal from
  // (25,3) to (29,7) is the cut corner, and close_path returns to (3,3).
  cairo_move_to(cr, 3, 3);
  cairo_line_to(cr, 25, 3);
  cairo_line_to(cr, 29, 7);
  cairo_line_to(cr, 29, 29);
  cairo_line_to(cr, 3, 29);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Metal shutter with its window.
  SetSourceRgb(cr, 0xC8CDD4);
  cairo_rectangle(cr, 9, 3, 14, 9);
  cairo_fill(cr);
  SetSourceRgb(cr, 0x1F4E9A);
  cairo_rectangle(cr, 17, 5, 3, 5);
  cairo_fill(cr);
  // Label.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 7, 16, 18, 11);
  cairo_fill(cr);
  SetSourceRgb(cr, 0x8A97A8);
  cairo_set_line_width(cr, 1);
  // The rule lines sit on half-pixel y values so that a 1-pixel stroke covers one pixel row
  // instead of blurring over two.
  for (double y : {19.5, 22.5, 25.5}) {
    cairo_move_to(cr, 9, y);
    cairo_line_to(cr, 23, y);
  }
  // One stroke draws all three subpaths.
  cairo_stroke(cr);
}

void PaintEye(cairo_t* cr) {
  // Almond outline.
  SetSourceRgb(cr, 0x303A48);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, 1.5, 9);
  // The two curves mirror each other about y = 9 and meet at the corners (1.5,9) and (16.5,9),
  // which keeps the almond inside the 18-pixel square.
  cairo_curve_to(cr, 5, 3, 13, 3, 16.5, 9);
  cairo_curve_to(cr, 13, 15, 5, 15, 1.5, 9);
  cairo_close_path(cr);
  cairo_stroke(cr);
  // Iris and pupil.
  Disc(cr, 9, 9, 3.6, 0x2E7BC4);
  Disc(cr, 9, 9, 1.6, 0x101418);
}

}  // namespace

PixbufPtr FloppyPicture() {
  return PaintPicture(32, 32, PaintFloppy);
}
PixbufPtr EyePicture() {
  return PaintPicture(18, 18, PaintEye);
}

}  // namespace pivra::ui
