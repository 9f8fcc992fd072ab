/*
 * Small GTK 2 helpers used when building windows: colours, fonts, placement on a GtkFixed, picture
 * buttons, scrolled frames, the Escape key, tab order and selection colours. Each one works on the
 * widget it is given and keeps no state of its own. PlaceLabel must receive a label not yet in its
 * container, because it puts the label there itself before measuring it.
 */
#include "ui/widgets.h"

#include <gdk/gdkkeysyms.h>

#include "ui/accessibility.h"

namespace pivra::ui {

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
  // Only the size and, optionally, the weight change; the family and other settings come from the
  // widget's current style font. The absolute size is given in Pango units.
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(widget)->font_desc);
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  // GTK keeps its own copy of the description, so the local copy is freed right after.
  gtk_widget_modify_font(widget, font);
  pango_font_description_free(font);
}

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
  // For example, a label whose natural width is 130 but asked for 100 gets extra 30: kBothSides
  // moves it 15 left, kLeft moves it 30 left, and its width becomes 130. A narrower label keeps
  // the width asked for.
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

GtkWidget* NewPictureButton(const char* text, GdkPixbuf* picture) {
  GtkWidget* button = gtk_button_new();
  GtkWidget* row = gtk_hbox_new(FALSE, 6);
  // The alignment's zero scales keep the picture and the text at their natural size, centred
  // inside the button.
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
  // The button takes no keyboard focus, so a click leaves focus where it was.
  gtk_widget_set_can_focus(button, FALSE);
  // The button passed in must not already hold a child, since a GtkButton holds only one.
  gtk_container_add(GTK_CONTAINER(button), gtk_image_new_from_pixbuf(picture));
  gtk_widget_set_tooltip_text(button, tip);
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

void PressOnEscape(GtkWindow* window, GtkWidget* button) {
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_window_add_accel_group(window, keys);
  // Escape with no modifier emits "clicked" on the button while the window has focus.
  gtk_widget_add_accelerator(button, "clicked", keys, GDK_KEY_Escape, GdkModifierType(0),
                             GtkAccelFlags(0));
  // The window holds its own reference to the accel group, so this releases only the local one.
  g_object_unref(keys);
}

void SetTabOrder(GtkWidget* container, std::initializer_list<GtkWidget*> order) {
  GList* chain = nullptr;
  for (GtkWidget* widget : order) chain = g_list_append(chain, widget);
  // GTK copies the chain, so the list is freed here; the widgets should be children of
  // `container`.
  gtk_container_set_focus_chain(GTK_CONTAINER(container), chain);
  g_list_free(chain);
}

void ClearEntry(GtkWidget* entry) {
  gtk_entry_set_text(GTK_ENTRY(entry), "");
}

void KeepSelectionColourWhenUnfocused(GtkWidget* tree) {
  // The style is made current first, so the copied colours come from the theme. A tree view
  // without focus draws its selected rows in the ACTIVE state, which this gives the SELECTED
  // colours.
  gtk_widget_ensure_style(tree);
  GtkStyle* style = gtk_widget_get_style(tree);
  GdkColor base = style->base[GTK_STATE_SELECTED];
  GdkColor text = style->text[GTK_STATE_SELECTED];
  gtk_widget_modify_base(tree, GTK_STATE_ACTIVE, &base);
  gtk_widget_modify_text(tree, GTK_STATE_ACTIVE, &text);
}

}  // namespace pivra::ui
