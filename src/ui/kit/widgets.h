// The controls and small helpers the windows share: colours, pixel font
// sizes, absolute placement, accessible names, labelled fields, memos, the
// e-mail combo box, the password eye, the busy cursor, and the one way stored
// bytes are shown as text.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
// Sets a one-line label's text, in the largest font height up to `pixels`
// (and down to a readable 8) at which the whole text fits in `width` pixels:
// a long count shrinks instead of being cut, and the label keeps its place.
void SetTextShrunkToFit(GtkWidget* label, const char* text, int pixels, bool bold, int width);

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

// Names for screen readers (and for tests that find controls over ATK).
void SetAccessibleName(GtkWidget* widget, const char* name);
const char* AccessibleName(GtkWidget* widget);

// Stored bytes as text. The vault, the user folders and emails.txt keep
// bytes as they are; GTK draws only UTF-8. ShownText is the text itself when
// it is valid UTF-8 without NUL (the usual case), else a copy with each bad
// byte replaced by U+FFFD. Every control below that shows stored bytes goes
// through it.
std::string ShownText(std::string_view text);
// The start of `text`, at most `max_bytes` long, cut before a character
// rather than inside one.
std::string_view LeadingText(std::string_view text, std::size_t max_bytes);
void SetCellText(GtkCellRenderer* cell, std::string_view text);
void SetLabelText(GtkWidget* label, std::string_view text);
void SetEntryText(GtkWidget* entry, std::string_view text);
std::string EntryText(GtkWidget* entry);

// The labels and fields of the entry and options dialogs.
struct LabelStyle {
  std::uint32_t rgb = 0x000000;
  int pixels = 14;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// A label with its text as accessible name.
GtkWidget* NewStyledLabel(const char* text, const LabelStyle& style);

// Puts a field label so that its right edge is `gap` pixels left of `field_x`
// and it is centred on the field's height; text lines are right-aligned.
void PlaceFieldLabel(GtkWidget* fixed, GtkWidget* label, int field_x, int field_y,
                     int field_height);

// Where a one-line field goes on its dialog.
struct FieldBox {
  int x;
  int y;
  int width;
  int height;
};

// Puts `field` in `box`, then a new label with `text` on its left as
// PlaceFieldLabel does; returns the label.
GtkWidget* PlaceLabelledField(GtkWidget* fixed, GtkWidget* field, const FieldBox& box,
                              const char* text, const LabelStyle& style);

// A one-line text field; `masked` shows every character as "*".
GtkWidget* NewTextField(const char* accessible_name, bool masked = false);

// A multi-line text with both scroll bars: returns the scrolled frame, the
// text view in `view`. Tab and Shift+Tab move the focus on, as in the other
// fields; Ctrl+Tab types a tab character.
GtkWidget* NewMemo(const char* accessible_name, GtkWidget** view);
// The whole text of a text view.
std::string MemoText(GtkWidget* view);
void SetMemoText(GtkWidget* view, std::string_view text);

// An editable drop-down list of texts.
GtkWidget* NewEmailCombo(const char* accessible_name);
GtkWidget* ComboEntry(GtkWidget* combo);
// Replaces the choices; the text in the field stays.
void SetComboChoices(GtkWidget* combo, const std::vector<std::string>& lines);
std::vector<std::string> ComboChoices(GtkWidget* combo);

// The eye button beside a password field: while it is down the field shows
// its text in clear, while it is up every character shows as "*". A toggle
// button, up, showing `eye` and no text.
GtkWidget* NewPasswordToggle(GdkPixbuf* eye, const char* accessible_name);
// Shows or masks `field` after the toggle's state; the button's click
// handler calls it.
void ApplyPasswordToggle(GtkWidget* toggle, GtkWidget* field);

// The watch cursor over a window while something slow (a key derivation)
// runs in the handler; the window's own cursor comes back when it goes.
class BusyCursor {
 public:
  explicit BusyCursor(GtkWidget* window);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  GdkWindow* window_;
};

}  // namespace pivra::ui
