// Small helpers shared by the windows: colours, pixel font sizes, absolute
// placement, and owning pointers for GObject references.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace pivra::ui {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object != nullptr) g_object_unref(object);
  }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// 0xRRGGBB as a GdkColor.
GdkColor ColorFromRgb(std::uint32_t rgb);

void SetBackground(GtkWidget* widget, const GdkColor& color);
void SetForeground(GtkWidget* widget, const GdkColor& color);

// Keeps the theme's font family but sets its height in pixels (not points),
// so the layout does not depend on the screen's resolution setting.
void SetFontPixels(GtkWidget* widget, int pixels, bool bold = false);

// Puts `child` on `fixed` at (x, y) with the given size.
void PlaceAt(GtkWidget* fixed, GtkWidget* child, int x, int y, int width, int height);

// Where a label's extra width goes when its text is wider than the design
// width (the font differs from one desktop to another): away from the edge it
// is aligned to.
enum class LabelGrowth { kRight, kBothSides, kLeft };

// Puts a label like PlaceAt, but never narrower than its text.
void PlaceLabel(GtkWidget* fixed, GtkWidget* label, int x, int y, int width, int height,
                LabelGrowth growth);

// A button showing a picture before its text (the picture is shown whatever
// the desktop's "images on buttons" setting says).
GtkWidget* NewPictureButton(const char* text, GdkPixbuf* picture);

// `button` (a plain or a toggle button) made flat and never taking the
// keyboard focus, showing `picture` and no text; returns it.
GtkWidget* MakeFlatPictureButton(GtkWidget* button, GdkPixbuf* picture, const char* name,
                                 const char* tip);

// `child` in a sunken frame with scroll bars that show when needed.
GtkWidget* NewScrolledFrame(GtkWidget* child);

// Makes `button` the window's cancel button: Escape presses it wherever the
// focus is.
void PressOnEscape(GtkWindow* window, GtkWidget* button);

// The order in which Tab visits the controls of `container`.
void SetTabOrder(GtkWidget* container, std::initializer_list<GtkWidget*> order);

// Empties a text field. GTK wipes the old text's memory.
void ClearEntry(GtkWidget* entry);

// Selected rows of `tree` keep their colours when it is not focused: the
// unfocused selection (ACTIVE) takes the focused selection's colours.
void KeepSelectionColourWhenUnfocused(GtkWidget* tree);

}  // namespace pivra::ui
