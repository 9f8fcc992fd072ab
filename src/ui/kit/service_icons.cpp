/*
 * Draws the 31 service icons once, on first use, and hands out pointers into that one set.
 * ServiceIcon checks the index range, then IconSet builds every icon through a function-local
 * static on its first call. PaintIcon gives three fixed indices a hand-drawn picture and every
 * other index a coloured rounded tile with the initials of that catalogue row's name. All drawing
 * assumes the 24 by 24 canvas that PaintPicture is given, with the centre at (12, 12).
 */
#include "ui/kit/service_icons.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "ui/kit/picture_canvas.h"
#include "vault/web_services.h"

namespace pivra::ui {
namespace {

// These indices get pictures instead of tiles. PaintInitialsTile reads kTileColours and
// WebServices() at the index, so every other index below kServiceIconCount must lie below
// kWebServiceCount.
constexpr int kModemIcon = 25;
constexpr int kWifiIcon = 26;
constexpr int kOtherWebIcon = 30;

// One tile colour per catalogue row, in catalogue order.
constexpr std::array<std::uint32_t, kWebServiceCount> kTileColours = {
    0x3B5998, 0x0072C6, 0xD44638, 0x4285F4, 0x1DA1F2, 0xC13584, 0xE62117, 0x555555,
    0x0A66C2, 0xBD081C, 0x1B2838, 0x2E9FFF, 0x1299F3, 0x0061FE, 0x1FA463, 0xD9272E,
    0x0087C7, 0xE6B800, 0xF26D21, 0x3A77FF, 0x00A99D, 0x21759B, 0xF57D00, 0x1F4056,
    0x005FA3, 0x4B5563, 0x2563EB, 0x2990EA, 0x003087, 0x0073CF};

// "Google Drive" -> "GD", "Facebook" -> "F", "4shared" -> "4".
std::string Initials(std::string_view name) {
  std::string initials;
  bool word_start = true;
  for (char c : name) {
    if (c == ' ') {
      word_start = true;
      continue;
    }
    // Only the first character of each word counts, and at most two words: "A B C" gives "AB".
    // Only spaces split words, so "Foo-Bar" gives "F". An empty name gives an empty string.
    if (word_start && initials.size() < 2) {
      // Only ASCII a to z are raised; digits and any other byte are kept as they are.
      initials += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    word_start = false;
  }
  return initials;
}

void Tile(cairo_t* cr, std::uint32_t rgb) {
  // A 22-pixel square inset one pixel from each edge of the 24-pixel canvas, with corners of
  // radius 4.
  RoundedRectangle(cr, 1, 1, 22, 22, 4);
  SetSourceRgb(cr, rgb);
  cairo_fill(cr);
}

void CentredText(cairo_t* cr, const std::string& text, double size) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // Subtracting the bearings centres the ink itself rather than the pen origin. The ink's left
  // edge lands at 12 - width/2, and its top at 12 - height/2, since y_bearing is negative above
  // the baseline.
  cairo_move_to(cr, 12 - extents.width / 2 - extents.x_bearing,
                12 - extents.height / 2 - extents.y_bearing);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_text(cr, text.c_str());
}

void PaintInitialsTile(cairo_t* cr, int index) {
  Tile(cr, kTileColours[static_cast<std::size_t>(index)]);
  const std::string initials = Initials(WebServices()[static_cast<std::size_t>(index)].name);
  // A pair of letters is drawn at 10 units and a single letter at 14, so that two capitals still
  // fit the 22-pixel tile.
  CentredText(cr, initials, initials.size() > 1 ? 10 : 14);
}

// A box with two antennas and a row of lights.
void PaintRouter(cairo_t* cr) {
  SetSourceRgb(cr, 0x374151);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 6, 13);
  cairo_line_to(cr, 4, 3);
  cairo_move_to(cr, 18, 13);
  cairo_line_to(cr, 20, 3);
  cairo_stroke(cr);
  // The box is filled after the antennas are stroked and starts at y 12, so it covers their lower
  // ends at y 13.
  RoundedRectangle(cr, 1, 12, 22, 10, 2.5);
  cairo_fill(cr);
  // Four lights sit at x 6, 10, 14 and 18, on the box's middle line.
  for (int i = 0; i < 4; ++i) Disc(cr, 6 + 4 * i, 17, 1.3, 0x22C55E);
}

// Three arcs over a dot.
void PaintWireless(cairo_t* cr) {
  SetSourceRgb(cr, 0x2563EB);
  cairo_set_line_width(cr, 2.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int ring = 1; ring <= 3; ++ring) {
    // The radii are 4.8, 9.6 and 14.4 around (12, 19), and each arc spans the upward quarter
    // because y grows downward. Stroking each arc on its own keeps cairo from joining one arc's
    // end to the next arc's start.
    cairo_arc(cr, 12, 19, 4.8 * ring, -M_PI * 3 / 4, -M_PI / 4);
    cairo_stroke(cr);
  }
  cairo_arc(cr, 12, 19, 2.2, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A monitor on a stand, joined to a network line.
void PaintNetworkedComputer(cairo_t* cr) {
  SetSourceRgb(cr, 0x374151);
  RoundedRectangle(cr, 2, 2, 20, 14, 2);
  cairo_fill(cr);
  SetSourceRgb(cr, 0x60A5FA);
  cairo_rectangle(cr, 4, 4, 16, 10);
  cairo_fill(cr);
  SetSourceRgb(cr, 0x374151);
  cairo_rectangle(cr, 10, 16, 4, 3);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, 2, 21);
  cairo_line_to(cr, 22, 21);
  cairo_stroke(cr);
  for (double x : {4.0, 12.0, 20.0}) Disc(cr, x, 21, 1.8, 0x22C55E);
}

PixbufPtr PaintIcon(int index) {
  return PaintPicture(kServiceIconSize, kServiceIconSize, [index](cairo_t* cr) {
    if (index == kModemIcon) {
      PaintRouter(cr);
    } else if (index == kWifiIcon) {
      PaintWireless(cr);
    } else if (index == kOtherWebIcon) {
      PaintNetworkedComputer(cr);
    } else {
      PaintInitialsTile(cr, index);
    }
  });
}

const std::array<PixbufPtr, kServiceIconCount>& IconSet() {
  // Built on the first call only and kept for the rest of the program, so the pointers ServiceIcon
  // returns stay valid.
  static const std::array<PixbufPtr, kServiceIconCount> icons = [] {
    std::array<PixbufPtr, kServiceIconCount> set;
    for (int i = 0; i < kServiceIconCount; ++i) set[static_cast<std::size_t>(i)] = PaintIcon(i);
    return set;
  }();
  return icons;
}

}  // namespace

GdkPixbuf* ServiceIcon(int index) {
  // An out-of-range index from a damaged vault yields null instead of reading past the array.
  if (index < 0 || index >= kServiceIconCount) return nullptr;
  return IconSet()[static_cast<std::size_t>(index)].get();
}

}  // namespace pivra::ui
