/*
 * Thin helpers over GTK 2 widgets that the windows share for colours, pixel-sized fonts, absolute
 * placement on a GtkFixed, accessible names and text controls. Each setter that shows stored bytes
 * passes them through ShownText first, so GTK always receives UTF-8 even when a name or note is
 * not. The placement helpers put a label on its GtkFixed before measuring it, and only then move
 * or resize it. BusyCursor is the one piece with state: it swaps the window's cursor for its own
 * lifetime.
 */
#include "ui/kit/widgets.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

namespace pivra::ui {
namespace {

// Pixels between a field label's right edge and its field, used by PlaceFieldLabel.
constexpr int kLabelGap = 6;

// Ctrl+Tab in a memo whose Tab moves the focus: the one way to type a tab.
gboolean CtrlTabTypesATab(GtkWidget* view, GdkEventKey* key, gpointer) {
  // The default modifier mask drops lock keys such as Caps Lock and Num Lock, so Ctrl+Tab still
  // counts with them on. Ctrl+Shift+Tab or Ctrl+Alt+Tab does not match and returns FALSE to normal
  // focus handling.
  const bool tab = key->keyval == GDK_KEY_Tab || key->keyval == GDK_KEY_KP_Tab;
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  if (!tab || modifiers != GDK_CONTROL_MASK) return FALSE;
  GtkTextView* text = GTK_TEXT_VIEW(view);
  // Inserted as if typed: in a view that is not editable nothing goes in, yet the key is still
  // consumed below.
  gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(text), "\t", 1,
                                               gtk_text_view_get_editable(text));
  gtk_text_view_scroll_mark_onscreen(text,
                                     gtk_text_buffer_get_insert(gtk_text_view_get_buffer(text)));
  // TRUE stops the text view's own handling, which with accepts-tab off would move the focus
  // instead.
  return TRUE;
}

}  // namespace

// Example: 0x4B6983 gives red 0x4B4B, green 0x6969 and blue 0x8383.
GdkColor ColorFromRgb(std::uint32_t rgb) {
  GdkColor color{};
  // 8-bit channels scaled to GDK's 16-bit ones (0xAB -> 0xABAB).
  color.red = static_cast<guint16>(((rgb >> 16) & 0xFF) * 0x101);
  color.green = static_cast<guint16>(((rgb >> 8) & 0xFF) * 0x101);
  color.blue = static_cast<guint16>((rgb & 0xFF) * 0x101);
  return color;
}

void SetBackground(GtkWidget* widget, const GdkColor& color) {
  gtk_widget_modify_bg(widget, GTK_STATE_NORMAL, &color);
}

void SetForeground(GtkWidget* widget, const GdkColor& color) {
  gtk_widget_modify_fg(widget, GTK_STATE_NORMAL, &color);
}

void SetFontPixels(GtkWidget* widget, int pixels, bool bold) {
  // Starts from a copy of the widget's current style font so the theme's family is kept; only the
  // size and perhaps the weight change, and the copy is freed once applied.
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(widget)->font_desc);
  // Absolute size is in Pango units, so 16 pixels becomes 16 * PANGO_SCALE.
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  gtk_widget_modify_font(widget, font);
  pango_font_description_free(font);
}

// The label gets its text at once; a separate layout with the same text is used only to measure
// candidate sizes.
void SetTextShrunkToFit(GtkWidget* label, const char* text, int pixels, bool bold, int width) {
  constexpr int kSmallest = 8;
  gtk_label_set_text(GTK_LABEL(label), text);
  PangoLayout* layout = gtk_widget_create_pango_layout(label, text);
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(label)->font_desc);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  int size = pixels;
  // Tries pixels, pixels-1 and so on down to 9, stopping at the first size that fits. If none
  // fits, size ends at 8 without being measured. Example: pixels 14, width 100, with text widths
  // 120, 110 and 98 at 14, 13 and 12, gives 12.
  for (; size > kSmallest; --size) {
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    int text_width = 0;
    pango_layout_get_pixel_size(layout, &text_width, nullptr);
    if (text_width <= width) break;
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  // SetFontPixels starts again from the style font; bold is passed on so the shown weight matches
  // the measured one.
  SetFontPixels(label, size, bold);
}

// The size request, not the fixed container, decides the child's size.
void PlaceAt(GtkWidget* fixed, GtkWidget* child, int x, int y, int width, int height) {
  gtk_widget_set_size_request(child, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), child, x, y);
}

void PlaceLabel(GtkWidget* fixed, GtkWidget* label, int x, int y, int width, int height,
                LabelGrowth growth) {
  // Measured once on its parent, where it has the font it will be drawn with.
  gtk_fixed_put(GTK_FIXED(fixed), label, x, y);
  GtkRequisition natural{};
  gtk_widget_size_request(label, &natural);
  // Only overflow counts; a label narrower than width keeps width. Example: width 166, natural 180
  // gives extra 14. kBothSides moves x from 78 to 71, kLeft to 64, and the request becomes 180.
  const int extra = natural.width > width ? natural.width - width : 0;
  switch (growth) {
    case LabelGrowth::kRight:
      break;
    case LabelGrowth::kBothSides:
      x -= extra / 2;
      break;
    case LabelGrowth::kLeft:
      x -= extra;
      break;
  }
  gtk_widget_set_size_request(label, width + extra, height);
  gtk_fixed_move(GTK_FIXED(fixed), label, x, y);
}

// The alignment with zero scale keeps the picture and text at their natural size, centred in
// however large the button is placed.
GtkWidget* NewPictureButton(const char* text, GdkPixbuf* picture) {
  GtkWidget* button = gtk_button_new();
  GtkWidget* row = gtk_hbox_new(FALSE, 6);
  GtkWidget* inner = gtk_alignment_new(0.5f, 0.5f, 0.0f, 0.0f);
  gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_pixbuf(picture), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new(text), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(inner), row);
  gtk_container_add(GTK_CONTAINER(button), inner);
  return button;
}

GtkWidget* MakeFlatPictureButton(GtkWidget* button, GdkPixbuf* picture, const char* name,
                                 const char* tip) {
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  // Clicking it therefore does not take the focus from the control being typed in.
  gtk_widget_set_can_focus(button, FALSE);
  gtk_container_add(GTK_CONTAINER(button), gtk_image_new_from_pixbuf(picture));
  gtk_widget_set_tooltip_text(button, tip);
  // With no text shown, the name is what screen readers announce; the tip appears only on hover.
  SetAccessibleName(button, name);
  return button;
}

GtkWidget* NewScrolledFrame(GtkWidget* child) {
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scroll), child);
  return scroll;
}

// Each call adds a new accelerator group to the window.
void PressOnEscape(GtkWindow* window, GtkWidget* button) {
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_window_add_accel_group(window, keys);
  gtk_widget_add_accelerator(button, "clicked", keys, GDK_KEY_Escape, GdkModifierType(0),
                             GtkAccelFlags(0));
  // The window keeps its own reference to the group, so dropping ours here does not remove the
  // shortcut.
  g_object_unref(keys);
}

// The widgets listed must be children of container; GTK copies the list, so the temporary GList is
// freed at the end.
void SetTabOrder(GtkWidget* container, std::initializer_list<GtkWidget*> order) {
  GList* chain = nullptr;
  for (GtkWidget* widget : order) chain = g_list_append(chain, widget);
  gtk_container_set_focus_chain(GTK_CONTAINER(container), chain);
  g_list_free(chain);
}

void ClearEntry(GtkWidget* entry) {
  gtk_entry_set_text(GTK_ENTRY(entry), "");
}

void KeepSelectionColourWhenUnfocused(GtkWidget* tree) {
  // Makes sure the theme style is attached before its selected colours are read.
  gtk_widget_ensure_style(tree);
  GtkStyle* style = gtk_widget_get_style(tree);
  GdkColor base = style->base[GTK_STATE_SELECTED];
  GdkColor text = style->text[GTK_STATE_SELECTED];
  // A tree view paints the selection of an unfocused view in the ACTIVE state, so copying SELECTED
  // into ACTIVE makes both look alike.
  gtk_widget_modify_base(tree, GTK_STATE_ACTIVE, &base);
  gtk_widget_modify_text(tree, GTK_STATE_ACTIVE, &text);
}

void SetAccessibleName(GtkWidget* widget, const char* name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
}

const char* AccessibleName(GtkWidget* widget) {
  return atk_object_get_name(gtk_widget_get_accessible(widget));
}

std::string ShownText(std::string_view text) {
  const auto length = static_cast<gssize>(text.size());
  // With an explicit length, g_utf8_validate also rejects a NUL inside the text.
  if (g_utf8_validate(text.data(), length, nullptr)) return std::string(text);
  // GLib returns a newly allocated repaired string, which is copied and then freed.
  gchar* valid = g_utf8_make_valid(text.data(), length);
  std::string shown(valid);
  g_free(valid);
  return shown;
}

std::string_view LeadingText(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // A UTF-8 character is at most four bytes: back off over at most three
  // continuation bytes (10xxxxxx) to the start of the character cut.
  std::size_t cut = max_bytes;
  // text[cut] is the first byte left out; while it is a continuation byte the cut falls inside a
  // character. Example: max_bytes 5 with a two-byte é at bytes 4 and 5: text[5] is a continuation
  // byte, so cut becomes 4 and "abcd" is returned. The limit of three steps stops at malformed
  // runs.
  while (cut > 0 && max_bytes - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  // The view points into the caller's storage, so that text must outlive it.
  return text.substr(0, cut);
}

// The temporary string lives until the end of the statement, and GObject copies string properties.
void SetCellText(GtkCellRenderer* cell, std::string_view text) {
  g_object_set(cell, "text", ShownText(text).c_str(), nullptr);
}

void SetLabelText(GtkWidget* label, std::string_view text) {
  gtk_label_set_text(GTK_LABEL(label), ShownText(text).c_str());
}

void SetEntryText(GtkWidget* entry, std::string_view text) {
  gtk_entry_set_text(GTK_ENTRY(entry), ShownText(text).c_str());
}

// Copied into a std::string, since the entry owns the returned buffer.
std::string EntryText(GtkWidget* entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

GtkWidget* NewStyledLabel(const char* text, const LabelStyle& style) {
  GtkWidget* label = gtk_label_new(text);
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(label)->font_desc);
  pango_font_description_set_absolute_size(font, style.pixels * PANGO_SCALE);
  if (style.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  if (style.italic) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
  gtk_widget_modify_font(label, font);
  pango_font_description_free(font);
  // Underline goes through an attribute list because a font description has none; the label keeps
  // its own reference to the list.
  if (style.underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
  }
  SetForeground(label, ColorFromRgb(style.rgb));
  SetAccessibleName(label, text);
  return label;
}

// The label is put at (0,0) only so it is measured with its parent's style, then moved. Example:
// field at x 120, y 50, height 29 and natural size 70 by 17: height becomes 29, and the label goes
// to (44, 50) spanning 70 by 29. A label 35 tall would sit 3 pixels higher.
void PlaceFieldLabel(GtkWidget* fixed, GtkWidget* label, int field_x, int field_y,
                     int field_height) {
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
  gtk_misc_set_alignment(GTK_MISC(label), 1.0f, 0.5f);
  gtk_fixed_put(GTK_FIXED(fixed), label, 0, 0);
  GtkRequisition natural{};
  gtk_widget_size_request(label, &natural);
  const int height = std::max(natural.height, field_height);
  gtk_fixed_move(GTK_FIXED(fixed), label, field_x - kLabelGap - natural.width,
                 field_y + (field_height - height) / 2);
  gtk_widget_set_size_request(label, natural.width, height);
}

GtkWidget* PlaceLabelledField(GtkWidget* fixed, GtkWidget* field, const FieldBox& box,
                              const char* text, const LabelStyle& style) {
  PlaceAt(fixed, field, box.x, box.y, box.width, box.height);
  GtkWidget* label = NewStyledLabel(text, style);
  PlaceFieldLabel(fixed, label, box.x, box.y, box.height);
  return label;
}

GtkWidget* NewTextField(const char* accessible_name, bool masked) {
  GtkWidget* field = gtk_entry_new();
  if (masked) {
    gtk_entry_set_visibility(GTK_ENTRY(field), FALSE);
    gtk_entry_set_invisible_char(GTK_ENTRY(field), '*');
  }
  // Enter in a field presses the dialog's default button.
  gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
  SetAccessibleName(field, accessible_name);
  return field;
}

// view must point to writable storage; it receives the text view, which the returned frame holds
// as its child.
GtkWidget* NewMemo(const char* accessible_name, GtkWidget** view) {
  *view = gtk_text_view_new();
  // Tab and Shift+Tab move the focus; Ctrl+Tab is caught first by the key handler connected next.
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(*view), FALSE);
  g_signal_connect(*view, "key-press-event", G_CALLBACK(CtrlTabTypesATab), nullptr);
  SetAccessibleName(*view, accessible_name);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  // Both scroll bars are always shown, unlike the automatic ones of NewScrolledFrame.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_ALWAYS, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scroll), *view);
  return scroll;
}

std::string MemoText(GtkWidget* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // TRUE includes hidden characters, so the whole buffer is returned; the GLib copy is freed after
  // conversion.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

void SetMemoText(GtkWidget* view, std::string_view text) {
  const std::string shown = ShownText(text);
  // The explicit length matches the converted string's byte count.
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), shown.c_str(),
                           static_cast<gint>(shown.size()));
}

GtkWidget* NewEmailCombo(const char* accessible_name) {
  GtkWidget* combo = gtk_combo_box_text_new_with_entry();
  // Enter in the typed part presses the dialog's default button, as in NewTextField.
  gtk_entry_set_activates_default(GTK_ENTRY(ComboEntry(combo)), TRUE);
  SetAccessibleName(combo, accessible_name);
  // Both the combo and its inner entry carry the name, so either can be found.
  SetAccessibleName(ComboEntry(combo), accessible_name);
  return combo;
}

GtkWidget* ComboEntry(GtkWidget* combo) {
  return gtk_bin_get_child(GTK_BIN(combo));
}

void SetComboChoices(GtkWidget* combo, const std::vector<std::string>& lines) {
  // The text combo keeps its choices in a GtkListStore, which is emptied before refilling; the
  // typed text is not part of that model.
  gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(combo))));
  for (const std::string& line : lines) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), ShownText(line).c_str());
  }
}

std::vector<std::string> ComboChoices(GtkWidget* combo) {
  std::vector<std::string> choices;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
  // Reads the column that the combo's entry shows.
  const gint column = gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(combo));
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    // A null cell becomes an empty string, so there is one element per row.
    choices.emplace_back(text != nullptr ? text : "");
    g_free(text);
  }
  return choices;
}

GtkWidget* NewPasswordToggle(GdkPixbuf* eye, const char* accessible_name) {
  GtkWidget* toggle = gtk_toggle_button_new();
  gtk_container_add(GTK_CONTAINER(toggle), gtk_image_new_from_pixbuf(eye));
  gtk_widget_set_tooltip_text(toggle, "Mostrar u ocultar la contraseña");
  SetAccessibleName(toggle, accessible_name);
  return toggle;
}

void ApplyPasswordToggle(GtkWidget* toggle, GtkWidget* field) {
  // Down means the text is visible, up means masked.
  const bool down = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
  gtk_entry_set_visibility(GTK_ENTRY(field), down ? TRUE : FALSE);
}

// The widget has a GdkWindow only once realized; before that window_ is null and the object does
// nothing.
BusyCursor::BusyCursor(GtkWidget* window) : window_(gtk_widget_get_window(window)) {
  if (window_ == nullptr) return;
  GdkCursor* watch = gdk_cursor_new(GDK_WATCH);
  gdk_window_set_cursor(window_, watch);
  gdk_cursor_unref(watch);
  // Flushing makes the cursor change on screen now, before the caller blocks the main loop with
  // slow work.
  gdk_flush();
}

BusyCursor::~BusyCursor() {
  // A null cursor brings back the cursor inherited from the parent window.
  if (window_ != nullptr) gdk_window_set_cursor(window_, nullptr);
}

}  // namespace pivra::ui
