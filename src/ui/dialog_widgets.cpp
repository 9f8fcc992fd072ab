/*
 * Builds and reads the GTK 2 controls that the entry and options dialogs share. Labels get a font
 * copied from their theme font with a new size, weight and style, and a colour and an accessible
 * name. Field labels are put on a GtkFixed, measured, then moved left of their field. Every text
 * set into an entry, memo or combo list first passes through ShowableText, so bytes the toolkit
 * cannot show become U+FFFD; reading a text back returns the toolkit's UTF-8 as it is.
 */
#include "ui/dialog_widgets.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "ui/accessibility.h"
#include "ui/widgets.h"

namespace pivra::ui {
namespace {

// Pixels between a label's right edge and its field's left edge.
constexpr int kLabelGap = 6;

// Ctrl+Tab in a memo whose Tab moves the focus: the one way to type a tab.
gboolean CtrlTabTypesATab(GtkWidget* view, GdkEventKey* key, gpointer) {
  const bool tab = key->keyval == GDK_KEY_Tab || key->keyval == GDK_KEY_KP_Tab;
  // The default modifier mask drops lock keys such as Caps Lock and Num Lock, so Ctrl+Tab still
  // matches with them on, while Ctrl+Shift+Tab does not match and keeps its focus move.
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  if (!tab || modifiers != GDK_CONTROL_MASK) return FALSE;
  GtkTextView* text = GTK_TEXT_VIEW(view);
  // Inserting interactively honours the view's editable flag, so a read-only memo takes no tab.
  gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(text), "\t", 1,
                                               gtk_text_view_get_editable(text));
  gtk_text_view_scroll_mark_onscreen(text,
                                     gtk_text_buffer_get_insert(gtk_text_view_get_buffer(text)));
  // TRUE stops the default key handling, which would otherwise move the focus.
  return TRUE;
}

}  // namespace

GtkWidget* NewStyledLabel(const char* text, const LabelStyle& style) {
  GtkWidget* label = gtk_label_new(text);
  // The copy starts from the label's theme font, so the family stays; the absolute size is in
  // device pixels, hence the PANGO_SCALE factor.
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(label)->font_desc);
  pango_font_description_set_absolute_size(font, style.pixels * PANGO_SCALE);
  if (style.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  if (style.italic) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
  gtk_widget_modify_font(label, font);
  pango_font_description_free(font);
  if (style.underline) {
    // The label takes its own reference to the attribute list, so this one is released at once.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
  }
  SetForeground(label, ColorFromRgb(style.rgb));
  SetAccessibleName(label, text);
  return label;
}

void PlaceFieldLabel(GtkWidget* fixed, GtkWidget* label, int field_x, int field_y,
                     int field_height) {
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
  gtk_misc_set_alignment(GTK_MISC(label), 1.0f, 0.5f);
  // The label must be inside the fixed before size_request reports its natural size, so it goes in
  // at (0,0) and is moved afterwards.
  gtk_fixed_put(GTK_FIXED(fixed), label, 0, 0);
  GtkRequisition natural{};
  gtk_widget_size_request(label, &natural);
  // Example: a two-line label 34 pixels tall beside a 28-pixel field gets height 34 and y =
  // field_y + (28 − 34) / 2 = field_y − 3, so it is centred on the field; a 17-pixel label gets
  // height 28 and is centred by its 0.5 y alignment.
  const int height = std::max(natural.height, field_height);
  gtk_fixed_move(GTK_FIXED(fixed), label, field_x - kLabelGap - natural.width,
                 field_y + (field_height - height) / 2);
  // Fixing the width to the natural width keeps the right edge at field_x − kLabelGap.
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

GtkWidget* NewMemo(const char* accessible_name, GtkWidget** view) {
  *view = gtk_text_view_new();
  // Without accepting tabs, Tab moves the focus as in the other fields; the key handler below is
  // what still lets Ctrl+Tab type one.
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(*view), FALSE);
  g_signal_connect(*view, "key-press-event", G_CALLBACK(CtrlTabTypesATab), nullptr);
  SetAccessibleName(*view, accessible_name);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_ALWAYS, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scroll), *view);
  return scroll;
}

std::string MemoText(GtkWidget* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // TRUE includes hidden characters, so the whole buffer is returned; the returned copy is the
  // caller's to free.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string result = text;
  g_free(text);
  return result;
}

void SetMemoText(GtkWidget* view, std::string_view text) {
  const std::string shown = ShowableText(text);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), shown.c_str(),
                           static_cast<gint>(shown.size()));
}

GtkWidget* NewEmailCombo(const char* accessible_name) {
  GtkWidget* combo = gtk_combo_box_text_new_with_entry();
  // Enter in the combo's own entry presses the default button, as in NewTextField. The name is set
  // on both the combo and its entry, since the entry is what takes the focus.
  gtk_entry_set_activates_default(GTK_ENTRY(ComboEntry(combo)), TRUE);
  SetAccessibleName(combo, accessible_name);
  SetAccessibleName(ComboEntry(combo), accessible_name);
  return combo;
}

GtkWidget* ComboEntry(GtkWidget* combo) {
  return gtk_bin_get_child(GTK_BIN(combo));
}

void SetComboChoices(GtkWidget* combo, const std::vector<std::string>& lines) {
  // Clearing the store removes only the rows; the entry child keeps its text.
  gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(combo))));
  for (const std::string& line : lines) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), ShowableText(line).c_str());
  }
}

std::vector<std::string> ComboChoices(GtkWidget* combo) {
  std::vector<std::string> choices;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
  // The column the combo uses for its entry text is read rather than assumed to be 0.
  const gint column = gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(combo));
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    // A row without text becomes an empty string, so the result keeps one item per row.
    choices.emplace_back(text != nullptr ? text : "");
    g_free(text);
  }
  return choices;
}

std::string EntryText(GtkWidget* entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

void SetEntryText(GtkWidget* entry, std::string_view text) {
  gtk_entry_set_text(GTK_ENTRY(entry), ShowableText(text).c_str());
}

std::string ShowableText(std::string_view text) {
  const char* end = nullptr;
  // Validation stops at the first NUL, so comparing `end` with the view's end also rejects
  // embedded NULs. Only text that passes is copied unchanged.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end) &&
      end == text.data() + text.size()) {
    return std::string(text);
  }
  // The explicit length lets the view be read without a terminating NUL; the GLib result is
  // copied, then freed.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string shown = valid;
  g_free(valid);
  return shown;
}

}  // namespace pivra::ui
