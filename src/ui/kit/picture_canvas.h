// Drawing the program's pictures: a cairo canvas with alpha turned into a
// GdkPixbuf, so that no image file has to travel with the program.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>

#include "ui/kit/widgets.h"

namespace pivra::ui {

// A width x height picture, transparent until `paint` draws on it.
PixbufPtr PaintPicture(int width, int height, const std::function<void(cairo_t*)>& paint);

// Cairo helpers shared by the drawings.
void SetSourceRgb(cairo_t* cr, std::uint32_t rgb);
void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r);
// A filled circle of colour 0xRRGGBB.
void Disc(cairo_t* cr, double cx, double cy, double r, std::uint32_t rgb);

}  // namespace pivra::ui
