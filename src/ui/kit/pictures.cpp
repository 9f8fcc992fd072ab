/*
 * Draws each of the program's pictures with cairo when asked and returns it as a new GdkPixbuf.
 * Most drawings are written on a 16-unit grid, and Scaled maps that grid onto the requested pixel
 * size. The login-window pictures are instead drawn directly in pixels at their fixed sizes
 * through PaintPicture. The public functions at the end choose a drawing and a size, and
 * MenuItemPicture maps each menu item kind to a 16-pixel drawing.
 */
#include "ui/kit/pictures.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "ui/kit/picture_canvas.h"

namespace pivra::ui {
namespace {

constexpr std::uint32_t kGreen = 0x2E9E3E;
constexpr std::uint32_t kBlue = 0x2376DC;
constexpr std::uint32_t kRed = 0xD23B2B;
constexpr std::uint32_t kGrey = 0x4B5563;
constexpr std::uint32_t kWood = 0xB7791F;
constexpr std::uint32_t kStraw = 0xE7C14A;

// Only adds a segment to the current path, so several Lines can share one pen and one
// cairo_stroke.
void Line(cairo_t* cr, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
}

// Width is in current user units: on the 16-unit grid scaled to 24 pixels, a width of 2.2 strokes
// 3.3 pixels wide.
void Pen(cairo_t* cr, std::uint32_t rgb, double width) {
  SetSourceRgb(cr, rgb);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Everything below is drawn on a 16-unit grid and scaled to the picture.
void Plus(cairo_t* cr) {
  // Radius 7.5 about the centre spans 0.5 to 15.5, keeping half a unit inside the picture's edge.
  Disc(cr, 8, 8, 7.5, kGreen);
  Pen(cr, 0xFFFFFF, 2.2);
  Line(cr, 8, 4, 8, 12);
  Line(cr, 4, 8, 12, 8);
  cairo_stroke(cr);
}

void Pencil(cairo_t* cr) {
  // The pencil is drawn lying along x, with the tip at x = -8 and the eraser end at 6.5. Rotating
  // by minus a quarter pi about the centre puts the tip at the lower left. cairo_restore undoes
  // the transform.
  cairo_save(cr);
  cairo_translate(cr, 8, 8);
  cairo_rotate(cr, -M_PI / 4);
  SetSourceRgb(cr, 0xF2B01E);
  cairo_rectangle(cr, -5, -2, 9, 4);
  cairo_fill(cr);
  SetSourceRgb(cr, 0xE88FA0);
  cairo_rectangle(cr, 4, -2, 2.5, 4);
  cairo_fill(cr);
  SetSourceRgb(cr, 0xF5DEB3);
  // The wooden cone runs from the body's end at x = -5 to the point at -8, and the grey disc at
  // -7.4 is its graphite.
  cairo_move_to(cr, -5, -2);
  cairo_line_to(cr, -8, 0);
  cairo_line_to(cr, -5, 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  Disc(cr, -7.4, 0, 0.8, kGrey);
  cairo_restore(cr);
}

void Broom(cairo_t* cr) {
  Pen(cr, kWood, 1.6);
  // The handle runs from the top right corner down to where it meets the straw head.
  Line(cr, 13.5, 1.5, 8, 8.5);
  cairo_stroke(cr);
  SetSourceRgb(cr, kStraw);
  cairo_move_to(cr, 6, 7);
  cairo_line_to(cr, 10, 10);
  cairo_line_to(cr, 6, 15);
  cairo_line_to(cr, 1, 12);
  cairo_close_path(cr);
  cairo_fill(cr);
  Pen(cr, kWood, 0.6);
  // Three bristle strokes step left and down; for example, i = 2 gives a line from (3.7, 10.8) to
  // (1.1, 12.9).
  for (int i = 0; i < 3; ++i) Line(cr, 6.5 - i * 1.4, 10 + i * 0.4, 3.5 - i * 1.2, 13.5 - i * 0.3);
  cairo_stroke(cr);
}

void Shredder(cairo_t* cr) {
  SetSourceRgb(cr, 0xFFFFFF);
  cairo_rectangle(cr, 4, 1, 8, 6);
  // fill_preserve keeps the paper's path so the grey outline can be stroked on it.
  cairo_fill_preserve(cr);
  Pen(cr, kGrey, 0.6);
  cairo_stroke(cr);
  SetSourceRgb(cr, kGrey);
  RoundedRectangle(cr, 1, 6, 14, 4, 1);
  cairo_fill(cr);
  Pen(cr, 0x9CA3AF, 0.8);
  // x takes 4.5, 6.25, 8, 9.75 and 11.5. These sums are exact in binary, so the inclusive bound
  // yields five strips.
  for (double x = 4.5; x <= 11.5; x += 1.75) Line(cr, x, 10.5, x, 15);
  cairo_stroke(cr);
}

void Bars(cairo_t* cr) {
  Pen(cr, kGrey, 2);
  for (double y : {4.0, 8.0, 12.0}) Line(cr, 2.5, y, 13.5, y);
  cairo_stroke(cr);
}

void Eye(cairo_t* cr) {
  SetSourceRgb(cr, 0xFFFFFF);
  cairo_move_to(cr, 1, 8);
  // The upper lid and lower lid are two Bézier curves meeting at the corners x = 1 and x = 15. The
  // iris, pupil and off-centre highlight follow as stacked discs.
  cairo_curve_to(cr, 4, 2.5, 12, 2.5, 15, 8);
  cairo_curve_to(cr, 12, 13.5, 4, 13.5, 1, 8);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  Pen(cr, kGrey, 0.9);
  cairo_stroke(cr);
  Disc(cr, 8, 8, 3.2, kBlue);
  Disc(cr, 8, 8, 1.4, 0x111827);
  Disc(cr, 7, 7, 0.6, 0xFFFFFF);
}

void Comments(cairo_t* cr) {
  SetSourceRgb(cr, 0xCAF9D0);
  RoundedRectangle(cr, 1, 2, 14, 9, 2);
  cairo_fill_preserve(cr);
  Pen(cr, kGreen, 1);
  cairo_stroke(cr);
  SetSourceRgb(cr, kGreen);
  // The bubble's tail is a triangle hanging from its bottom edge at y = 11.
  cairo_move_to(cr, 4, 11);
  cairo_line_to(cr, 4, 14.5);
  cairo_line_to(cr, 7.5, 11);
  cairo_close_path(cr);
  cairo_fill(cr);
  Pen(cr, kGrey, 0.9);
  Line(cr, 4, 5, 12, 5);
  Line(cr, 4, 8, 10, 8);
  cairo_stroke(cr);
}

void Calendar(cairo_t* cr) {
  SetSourceRgb(cr, 0xFFFFFF);
  cairo_rectangle(cr, 1.5, 2.5, 13, 12);
  cairo_fill_preserve(cr);
  Pen(cr, kGrey, 1);
  cairo_stroke(cr);
  SetSourceRgb(cr, kRed);
  cairo_rectangle(cr, 1.5, 2.5, 13, 3.5);
  cairo_fill(cr);
  SetSourceRgb(cr, kGrey);
  // Two rows of three 2-unit squares at x 3.5, 7, 10.5 and y 7.5, 10.5 gather in one path and one
  // fill.
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) cairo_rectangle(cr, 3.5 + col * 3.5, 7.5 + row * 3, 2, 2);
  }
  cairo_fill(cr);
}

void Globe(cairo_t* cr, double cx, double cy, double r) {
  Disc(cr, cx, cy, r, 0x3B82F6);
  Pen(cr, 0xFFFFFF, 0.8);
  // The outline circle and the equator go into one path so they are stroked together after the
  // filled disc.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  Line(cr, cx - r, cy, cx + r, cy);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // The meridian is a circle squeezed to 0.45 of its width. The path is kept through
  // cairo_restore, and stroking after it uses the unscaled transform, so the pen keeps an even
  // width.
  cairo_scale(cr, 0.45, 1);
  cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_stroke(cr);
}

void Web(cairo_t* cr) {
  Globe(cr, 8, 8, 7);
}

void WebLogin(cairo_t* cr) {
  Globe(cr, 7, 7, 6);
  Pen(cr, 0xD97706, 1.8);
  // A key at the lower right of a smaller globe: a ring, then its shaft toward the lower left.
  cairo_arc(cr, 12, 11, 2.2, 0, 2 * M_PI);
  cairo_stroke(cr);
  Pen(cr, 0xD97706, 1.4);
  Line(cr, 10.5, 12.5, 6.5, 15.5);
  cairo_stroke(cr);
}

void Enter(cairo_t* cr) {
  Disc(cr, 8, 8, 7.5, kGreen);
  Pen(cr, 0xFFFFFF, 2);
  // The shaft and the two-segment head go into one path for a single stroke.
  Line(cr, 4, 8, 11.5, 8);
  cairo_move_to(cr, 8.5, 4.5);
  cairo_line_to(cr, 12, 8);
  cairo_line_to(cr, 8.5, 11.5);
  cairo_stroke(cr);
}

void Cross(cairo_t* cr) {
  Disc(cr, 8, 8, 7.5, kRed);
  Pen(cr, 0xFFFFFF, 2);
  Line(cr, 5, 5, 11, 11);
  Line(cr, 11, 5, 5, 11);
  cairo_stroke(cr);
}

void Rows(cairo_t* cr, bool ticked) {
  for (int i = 0; i < 3; ++i) {
    // The three rows are 3.5 units tall with one-unit gaps, at y 1.5, 6 and 10.5. When ticked,
    // they are shaded light blue under a green tick.
    SetSourceRgb(cr, ticked ? 0xBFDBFE : 0xFFFFFF);
    cairo_rectangle(cr, 1.5, 1.5 + i * 4.5, 13, 3.5);
    cairo_fill_preserve(cr);
    Pen(cr, kGrey, 0.7);
    cairo_stroke(cr);
  }
  if (ticked) {
    Pen(cr, kGreen, 2);
    cairo_move_to(cr, 5, 8);
    cairo_line_to(cr, 7.5, 11);
    cairo_line_to(cr, 12.5, 4);
    cairo_stroke(cr);
  }
}

void Gear(cairo_t* cr) {
  SetSourceRgb(cr, kGrey);
  for (int i = 0; i < 8; ++i) {
    // Each tooth is added in a rotated space spaced a quarter pi apart. cairo keeps paths in
    // device space, so after cairo_restore all eight teeth stay in the path and fill together.
    cairo_save(cr);
    cairo_translate(cr, 8, 8);
    cairo_rotate(cr, i * M_PI / 4);
    cairo_rectangle(cr, -1.3, -7.5, 2.6, 3);
    cairo_restore(cr);
  }
  cairo_fill(cr);
  // The body of radius 5 reaches past the teeth's inner edge at radius 4.5, so they join without a
  // gap.
  cairo_arc(cr, 8, 8, 5, 0, 2 * M_PI);
  cairo_fill(cr);
  Disc(cr, 8, 8, 2, 0xFFFFFF);
}

void Backup(cairo_t* cr) {
  Pen(cr, kBlue, 2);
  // The arc runs clockwise from -0.9 pi to 0.75 pi, leaving its open end at the upper left, where
  // the filled triangle forms the arrowhead.
  cairo_arc(cr, 8, 8.5, 5.5, -M_PI * 0.9, M_PI * 0.75);
  cairo_stroke(cr);
  SetSourceRgb(cr, kBlue);
  cairo_move_to(cr, 0.5, 4);
  cairo_line_to(cr, 5.5, 4.5);
  cairo_line_to(cr, 2, 9);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void About(cairo_t* cr) {
  Disc(cr, 8, 8, 7.5, kBlue);
  // The "i" is a white dot above a white stem.
  Disc(cr, 8, 4.5, 1.2, 0xFFFFFF);
  Pen(cr, 0xFFFFFF, 2);
  Line(cr, 8, 7.5, 8, 12.5);
  cairo_stroke(cr);
}

// A shield with a tick: the security report.
void Shield(cairo_t* cr) {
  SetSourceRgb(cr, kGreen);
  // The outline goes from the top point to the right shoulder, then two curves lead down to the
  // tip at (8, 15.5) and back up the left side.
  cairo_move_to(cr, 8, 0.5);
  cairo_line_to(cr, 14.5, 3);
  cairo_curve_to(cr, 14.5, 9, 12, 13, 8, 15.5);
  cairo_curve_to(cr, 4, 13, 1.5, 9, 1.5, 3);
  cairo_close_path(cr);
  cairo_fill(cr);
  Pen(cr, 0xFFFFFF, 2);
  cairo_move_to(cr, 4.5, 8);
  cairo_line_to(cr, 7, 10.5);
  cairo_line_to(cr, 11.5, 5);
  cairo_stroke(cr);
}

// A white die showing five: the password generator.
void Die(cairo_t* cr) {
  // The path is built before a source is set; fill_preserve then lets the dark outline be stroked
  // on the same path.
  RoundedRectangle(cr, 1.5, 1.5, 13, 13, 2.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  Pen(cr, 0x303A48, 1.1);
  cairo_stroke(cr);
  // Spelling the first element as std::pair lets the braced list deduce the rest as pairs of
  // doubles.
  for (auto [x, y] : {std::pair{5.0, 5.0}, {11.0, 5.0}, {8.0, 8.0}, {5.0, 11.0}, {11.0, 11.0}}) {
    Disc(cr, x, y, 1.3, 0x303A48);
  }
}

// "Cifrado moderno...": a green padlock.
void Padlock(cairo_t* cr) {
  Pen(cr, kGrey, 2);
  // Angles pi to 2 pi sweep the top half because y grows downward. The legs reach y = 8, below the
  // body's top at 7.5, so the shackle meets the body.
  cairo_arc(cr, 8, 6.5, 3.5, M_PI, 2 * M_PI);
  Line(cr, 4.5, 6.5, 4.5, 8);
  Line(cr, 11.5, 6.5, 11.5, 8);
  cairo_stroke(cr);
  SetSourceRgb(cr, kGreen);
  RoundedRectangle(cr, 2.5, 7.5, 11, 8, 1.5);
  cairo_fill(cr);
  Disc(cr, 8, 11, 1.3, 0xFFFFFF);
}

// A sheet of paper with a folded corner: the file commands.
void Sheet(cairo_t* cr) {
  // The top right corner is cut from (9.5, 1.5) to (12.5, 4.5) to show the fold.
  cairo_move_to(cr, 3.5, 1.5);
  cairo_line_to(cr, 9.5, 1.5);
  cairo_line_to(cr, 12.5, 4.5);
  cairo_line_to(cr, 12.5, 14.5);
  cairo_line_to(cr, 3.5, 14.5);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  Pen(cr, kGrey, 1);
  cairo_stroke(cr);
  Pen(cr, kBlue, 1);
  for (double y : {6.5, 9.0, 11.5}) Line(cr, 5.5, y, 10.5, y);
  cairo_stroke(cr);
}

// Two lines joining into one arrow: merging a file into the list.
void Merge(cairo_t* cr) {
  Pen(cr, kBlue, 2);
  cairo_move_to(cr, 2, 2);
  // Both curves end at (8, 10), the top edge of the filled arrowhead.
  cairo_curve_to(cr, 2, 7, 8, 6, 8, 10);
  cairo_move_to(cr, 14, 2);
  cairo_curve_to(cr, 14, 7, 8, 6, 8, 10);
  cairo_stroke(cr);
  SetSourceRgb(cr, kBlue);
  cairo_move_to(cr, 4.5, 10);
  cairo_line_to(cr, 11.5, 10);
  cairo_line_to(cr, 8, 15);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The scale is size/16, so 24 pixels gives 1.5 and 16 gives 1. Taking a plain function pointer
// lets MenuItemPicture pass captureless lambdas.
PixbufPtr Scaled(int size, void (*paint)(cairo_t*)) {
  return PaintPicture(size, size, [size, paint](cairo_t* cr) {
    cairo_scale(cr, size / 16.0, size / 16.0);
    paint(cr);
  });
}

// The login window's pictures, drawn at their own sizes.

void FillBlueTile(cairo_t* cr, double size) {
  // The vertical gradient runs from a lighter top to a darker bottom over the tile's height. For a
  // size of 64, the corner radius is 12.8, inside a one-pixel margin.
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, size);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0x3a / 255.0, 0x82 / 255.0, 0xe0 / 255.0);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0x1b / 255.0, 0x4a / 255.0, 0x9c / 255.0);
  RoundedRectangle(cr, 1, 1, size - 2, size - 2, size / 5);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  // The context holds its own reference to the source, so destroying the pattern after the fill
  // drops only this one.
  cairo_pattern_destroy(shade);
}

// Head and shoulders centred on cx, `scale` 1 being 32 pixels tall.
void Person(cairo_t* cr, double cx, double top, double scale) {
  // At scale 1, the head spans top+2 to top+14. The shoulders are the upper half of an ellipse 11
  // wide and 12 tall about top+28, so they start at top+16. close_path joins the ellipse's ends
  // along its base.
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
  // The arc runs from (22, 27) over the top to (42, 27) and down to 42, 32; the left leg is a
  // separate segment. Both legs reach below the body's top at 31.
  cairo_arc(cr, 32, 27, 10, M_PI, 2 * M_PI);  // shackle
  cairo_line_to(cr, 42, 32);
  cairo_move_to(cr, 22, 27);
  cairo_line_to(cr, 22, 32);
  cairo_stroke(cr);
  RoundedRectangle(cr, 15, 31, 34, 23, 4);  // body
  cairo_fill(cr);
  // The keyhole uses the gradient's bottom colour, so it reads as a hole through to the tile.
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
  // A 0.95 scale keeps the person left of the plus disc, which reaches 31.5 of the 32 pixels.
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

void PaintUser(cairo_t* cr) {
  FillBlueTile(cr, 48);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_save(cr);
  // The clip uses the tile's own rounded outline, so nothing of the person falls outside it;
  // cairo_restore drops the clip.
  RoundedRectangle(cr, 1, 1, 46, 46, 48 / 5.0);
  cairo_clip(cr);
  Person(cr, 24, 8, 1.25);
  cairo_restore(cr);
}

void PaintFloppy(cairo_t* cr) {
  // Body with a cut corner at the top right.
  SetSourceRgb(cr, 0x1F4E9A);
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
  // The half-pixel y values centre each one-pixel line on a pixel row; for example, 19.5 covers
  // exactly rows 19 to 20.
  for (double y : {19.5, 22.5, 25.5}) {
    cairo_move_to(cr, 9, y);
    cairo_line_to(cr, 23, y);
  }
  cairo_stroke(cr);
}

}  // namespace

PixbufPtr LogoPicture() {
  return PaintPicture(64, 64, PaintLogo);
}
PixbufPtr NewUserPicture() {
  return PaintPicture(32, 32, PaintNewUser);
}
PixbufPtr UserPicture() {
  return PaintPicture(48, 48, PaintUser);
}
PixbufPtr EnterPicture() {
  return Scaled(16, Enter);
}
PixbufPtr ClosePicture() {
  return Scaled(16, Cross);
}
PixbufPtr FloppyPicture() {
  return PaintPicture(32, 32, PaintFloppy);
}

PixbufPtr AddPicture() {
  return Scaled(24, Plus);
}
PixbufPtr PencilPicture() {
  return Scaled(24, Pencil);
}
PixbufPtr BroomPicture() {
  return Scaled(24, Broom);
}
PixbufPtr ShredderPicture() {
  return Scaled(28, Shredder);
}
PixbufPtr MenuPicture() {
  return Scaled(24, Bars);
}
// Any size works. For example, the 18-pixel field eye is scaled by 1.125.
PixbufPtr EyePicture(int size) {
  return Scaled(size, Eye);
}
PixbufPtr DiePicture() {
  return Scaled(18, Die);
}

// kReport and kSecurity share the shield, and kCancel reuses the 16-pixel close picture.
PixbufPtr MenuItemPicture(MenuItemKind which) {
  switch (which) {
    case MenuItemKind::kNewItem:
      return Scaled(16, Plus);
    case MenuItemKind::kComments:
      return Scaled(16, Comments);
    case MenuItemKind::kCalendar:
      return Scaled(16, Calendar);
    case MenuItemKind::kWebLogin:
      return Scaled(16, WebLogin);
    case MenuItemKind::kWeb:
      return Scaled(16, Web);
    case MenuItemKind::kEdit:
      return Scaled(16, Pencil);
    case MenuItemKind::kCancel:
      return ClosePicture();
    case MenuItemKind::kSelectAll:
      return Scaled(16, [](cairo_t* cr) { Rows(cr, true); });
    case MenuItemKind::kSelectNone:
      return Scaled(16, [](cairo_t* cr) { Rows(cr, false); });
    case MenuItemKind::kOptions:
      return Scaled(16, Gear);
    case MenuItemKind::kBackup:
      return Scaled(16, Backup);
    case MenuItemKind::kAbout:
      return Scaled(16, About);
    case MenuItemKind::kReport:
    case MenuItemKind::kSecurity:
      return Scaled(16, Shield);
    case MenuItemKind::kModernCipher:
      return Scaled(16, Padlock);
    case MenuItemKind::kFiles:
      return Scaled(16, Sheet);
    case MenuItemKind::kMerge:
      return Scaled(16, Merge);
  }
  // Reached only by a value that no case names, which then gets the About picture.
  return Scaled(16, About);
}

}  // namespace pivra::ui
