// Controls shared by the add-entry, edit-entry and options dialogs: styled
// labels, fields, a memo with both scroll bars, the editable e-mail combo box,
// and texts made safe to show.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pivra::ui {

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

std::string EntryText(GtkWidget* entry);
// Sets a field's text; bytes that are not UTF-8 (or a NUL) show as U+FFFD.
void SetEntryText(GtkWidget* entry, std::string_view text);

// `text` as the toolkit can show it: itself when it is valid UTF-8 without
// NUL, else with each bad byte replaced by U+FFFD.
std::string ShowableText(std::string_view text);

}  // namespace pivra::ui
