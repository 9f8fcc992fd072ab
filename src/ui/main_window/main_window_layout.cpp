// The main window's layout: the list area with the comments panel above the
// bottom bar, whose left buttons keep their place while the group on the
// right follows the window's right edge.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "common/program_version.h"
#include "ui/kit/pictures.h"
#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"
#include "ui/main_window/main_window.h"

namespace pivra {
namespace {

// kWidth and kHeight are both the default size and the smallest size the window may take
// (BuildWindow sets both), and every bar position below is given in window coordinates within this
// frame.
constexpr int kWidth = 850;
constexpr int kHeight = 497;
constexpr int kMargin = 8;
// Bar controls are given with window y values such as 452; PlaceOnBar subtracts kBarTop so they
// land near the top of the bar, and the bar is kHeight - kBarTop = 45 pixels high.
constexpr int kBarTop = 452;  // where the bottom bar's controls start
// The right group is packed at the bar's end and is kWidth - 218 = 632 pixels wide. Its controls
// therefore keep their distance from the window's right edge as the window widens.
constexpr int kRightGroupLeft = 218;
constexpr int kBarGap = 8;  // the least space kept between two bar controls
constexpr int kCloseBoxWidth = 32;
constexpr std::uint32_t kSplitterColour = 0xFFFF95;
constexpr std::uint32_t kMemoColour = 0xCAF9D0;
constexpr std::uint32_t kCloseBoxColour = 0xFE371B;
constexpr std::uint32_t kCountColour = 0x008000;
constexpr std::uint32_t kPlaceholderColour = 0x8C8C8C;
constexpr const char* kPlaceholder = "Buscar aquí...";

// Parsed once per process by BuildListArea. The rule matches the widget by its name path, so the
// paned must keep the name "Splitter1".
constexpr const char* kSplitterStyle =
    "style \"pivra-splitter\" { GtkPaned::handle-size = 5 }\n"
    "widget \"*.Splitter1\" style \"pivra-splitter\"\n";

// Puts a bottom-bar control given in window coordinates on a bar part that
// starts at `part_left`.
void PlaceOnBar(GtkWidget* part, GtkWidget* child, int part_left, int x, int y, int width,
                int height) {
  // Example: ed_filter at window x=320, y=456 on the right group (part_left 218) lands at 102, 4
  // inside that GtkFixed.
  ui::PlaceAt(part, child, x - part_left, y - kBarTop, width, height);
}

// The button has no text, so the tooltip and the accessible name are what describe it.
GtkWidget* NewIconButton(GdkPixbuf* picture, const char* name, const char* tip) {
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(button), gtk_image_new_from_pixbuf(picture));
  gtk_widget_set_tooltip_text(button, tip);
  ui::SetAccessibleName(button, name);
  return button;
}

// The drop-down's own text and its list take the font through their cells.
void SetComboFontPixels(GtkWidget* combo, int pixels) {
  // The style owns its font description, so a copy is taken, given an absolute pixel size, handed
  // to every cell, and freed afterwards.
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(combo)->font_desc);
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  // The returned list belongs to the caller, but its cells do not, so only the list itself is
  // freed.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
  for (GList* c = cells; c != nullptr; c = c->next)
    g_object_set(c->data, "font-desc", font, nullptr);
  g_list_free(cells);
  pango_font_description_free(font);
}

// "Buscar aquí..." is painted over the empty field, never put into it, so
// the filter never sees it.
gboolean DrawPlaceholder(GtkWidget* entry, GdkEventExpose* event, gpointer) {
  // Paints only on the expose of the entry's text area, and only while the field is empty and
  // unfocused. The focus handlers below queue the redraws that make the text appear and disappear.
  GdkWindow* text_window = gtk_entry_get_text_window(GTK_ENTRY(entry));
  if (event->window != text_window || gtk_widget_has_focus(entry) ||
      gtk_entry_get_text_length(GTK_ENTRY(entry)) > 0) {
    return FALSE;
  }
  // The layout offsets are relative to the entry's widget window. Subtracting the text window's
  // position puts the grey text where the typed text would start.
  gint layout_x = 0, layout_y = 0, window_x = 0, window_y = 0;
  gtk_entry_get_layout_offsets(GTK_ENTRY(entry), &layout_x, &layout_y);
  gdk_window_get_position(text_window, &window_x, &window_y);
  PangoLayout* layout = gtk_widget_create_pango_layout(entry, kPlaceholder);
  cairo_t* cr = gdk_cairo_create(text_window);
  const GdkColor grey = ui::ColorFromRgb(kPlaceholderColour);
  gdk_cairo_set_source_color(cr, &grey);
  cairo_move_to(cr, layout_x - window_x, layout_y - window_y);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  g_object_unref(layout);
  return FALSE;
}

// Connected to both focus-in and focus-out of the filter field. It returns FALSE so the entry's
// own focus handling still runs.
gboolean RedrawOnFocusChange(GtkWidget* widget, GdkEventFocus*, gpointer) {
  gtk_widget_queue_draw(widget);
  return FALSE;
}

// The splitter strip in its own colour, whatever the theme draws there.
gboolean PaintSplitter(GtkWidget* paned, GdkEventExpose*, gpointer) {
  // While the comments panel is hidden the handle is not shown, so nothing is painted.
  if (!gtk_widget_get_visible(gtk_paned_get_child2(GTK_PANED(paned)))) return FALSE;
  GdkWindow* handle = gtk_paned_get_handle_window(GTK_PANED(paned));
  gint x = 0, y = 0, width = 0, height = 0;
  // The handle window's position is relative to the paned's own window, which is where the
  // rectangle is filled. It is connected after, so it paints over the theme.
  gdk_window_get_geometry(handle, &x, &y, &width, &height, nullptr);
  cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(paned));
  const GdkColor yellow = ui::ColorFromRgb(kSplitterColour);
  gdk_cairo_set_source_color(cr, &yellow);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  return FALSE;
}

// The close box's bevel: lowered while pressed, raised after a release.
gboolean PaintCloseBoxBevel(GtkWidget* box, GdkEventExpose*, gpointer self) {
  // The bevel state is kept on the form and read at every expose, so a press or release only has
  // to change it and queue a redraw. kNone draws no frame.
  const TForm2::Bevel bevel = static_cast<TForm2*>(self)->panel5_bevel();
  if (bevel == TForm2::Bevel::kNone) return FALSE;
  GtkAllocation area;
  gtk_widget_get_allocation(box, &area);
  gtk_paint_shadow(gtk_widget_get_style(box), gtk_widget_get_window(box), GTK_STATE_NORMAL,
                   bevel == TForm2::Bevel::kLowered ? GTK_SHADOW_IN : GTK_SHADOW_OUT, nullptr, box,
                   "frame", 0, 0, area.width, area.height);
  return FALSE;
}

// Reads the "x" child property, which is the child's position inside the GtkFixed, not in the
// window.
int ChildX(GtkWidget* fixed, GtkWidget* child) {
  gint x = 0;
  gtk_container_child_get(GTK_CONTAINER(fixed), child, "x", &x, nullptr);
  return x;
}

// The filter choice as wide as its longest item needs where the desktop's
// font is wider than drawn: the controls after it on the bar move right into
// the free space before `limit`, so none overlaps and every item reads whole.
void FitFilterChoice(GtkWidget* fixed, GtkWidget* combo, std::initializer_list<GtkWidget*> after,
                     GtkWidget* limit) {
  // The drawn width comes from the size request set by PlaceOnBar. Clearing only the width lets
  // gtk_widget_size_request report the natural width with the current font.
  gint width = 0, height = 0;
  gtk_widget_get_size_request(combo, &width, &height);
  gtk_widget_set_size_request(combo, -1, height);
  GtkRequisition natural{};
  gtk_widget_size_request(combo, &natural);
  GtkWidget* last = *std::prev(after.end());
  gint last_width = 0;
  gtk_widget_get_size_request(last, &last_width, nullptr);
  // Free space between the end of the last moved control and the limit, less kBarGap. Example:
  // StaticText1 ends at 304 + 64 = 368 and SpeedButton2 starts at 477, so room = 477 - 8 - 368 =
  // 101.
  const int room = ChildX(fixed, limit) - kBarGap - (ChildX(fixed, last) + last_width);
  // A natural width of 120 against the drawn 97 gives extra 23, and every control in `after` moves
  // 23 right. A narrower natural width, or a negative room, gives 0.
  const int extra = std::clamp(natural.width - width, 0, std::max(room, 0));
  gtk_widget_set_size_request(combo, width + extra, height);
  // With no extra, the combo is back at its drawn width and nothing moves.
  if (extra == 0) return;
  for (GtkWidget* child : after) {
    gint y = 0;
    gtk_container_child_get(GTK_CONTAINER(fixed), child, "y", &y, nullptr);
    gtk_fixed_move(GTK_FIXED(fixed), child, ChildX(fixed, child) + extra, y);
  }
}

}  // namespace

// The order matters. The widgets must exist before FitFilterChoice measures them in the window,
// and before BuildMenus and ConnectHandlers refer to them. show_all runs before Panel3 is hidden,
// so the comments panel starts hidden.
void TForm2::BuildWindow() {
  gtk_widget_set_name(window_, "Form2");
  gtk_window_set_title(gtk_window(), kProgramTitle);
  gtk_window_set_default_size(gtk_window(), kWidth, kHeight);
  GdkGeometry smallest{};
  smallest.min_width = kWidth;
  smallest.min_height = kHeight;
  gtk_window_set_geometry_hints(gtk_window(), nullptr, &smallest, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  // Not transient for the login window (hidden meanwhile): a transient
  // window loses its taskbar button on many desktops, and this one always has one.
  gtk_window_set_skip_taskbar_hint(gtk_window(), FALSE);

  GtkWidget* content = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), content);
  GtkWidget* margins = gtk_alignment_new(0, 0, 1, 1);
  gtk_alignment_set_padding(GTK_ALIGNMENT(margins), kMargin, kMargin, kMargin, kMargin);
  gtk_container_add(GTK_CONTAINER(margins), BuildListArea());
  gtk_box_pack_start(GTK_BOX(content), margins, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(content), BuildBottomBar(), FALSE, FALSE, 0);
  // Measured in the window, with the theme's styles in place.
  FitFilterChoice(gtk_widget_get_parent(ComboBox1), ComboBox1, {ed_filter, BitBtn1, StaticText1},
                  SpeedButton2);
  BuildMenus();
  ConnectHandlers();
  gtk_widget_show_all(content);
  gtk_widget_hide(Panel3);
}

GtkWidget* TForm2::BuildListArea() {
  // The static local runs the comma expression once per process, so the rc rule is parsed only on
  // the first build.
  static const bool style_parsed = (gtk_rc_parse_string(kSplitterStyle), true);
  (void)style_parsed;
  Panel2 = gtk_vbox_new(FALSE, 0);
  gtk_widget_set_name(Panel2, "Panel2");
  Splitter1 = gtk_vpaned_new();
  gtk_widget_set_name(Splitter1, "Splitter1");
  g_signal_connect_after(Splitter1, "expose-event", G_CALLBACK(PaintSplitter), nullptr);
  gtk_box_pack_start(GTK_BOX(Panel2), Splitter1, TRUE, TRUE, 0);

  Panel4 = gtk_vbox_new(FALSE, 0);
  gtk_widget_set_name(Panel4, "Panel4");
  BuildList();
  gtk_box_pack_start(GTK_BOX(Panel4), VST_scroll, TRUE, TRUE, 0);
  // The comments panel keeps its height when the window grows; the list takes the rest.
  gtk_paned_pack1(GTK_PANED(Splitter1), Panel4, TRUE, FALSE);
  gtk_paned_pack2(GTK_PANED(Splitter1), BuildCommentsPanel(), FALSE, FALSE);
  return Panel2;
}

GtkWidget* TForm2::BuildCommentsPanel() {
  Panel3 = gtk_hbox_new(FALSE, 0);
  gtk_widget_set_name(Panel3, "Panel3");

  // A read-only text view with no cursor; its text is set through SetCommentsText.
  Memo_comentarios = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(Memo_comentarios), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(Memo_comentarios), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(Memo_comentarios), GTK_WRAP_WORD_CHAR);
  const GdkColor memo_colour = ui::ColorFromRgb(kMemoColour);
  const GdkColor black = ui::ColorFromRgb(0x000000);
  gtk_widget_modify_base(Memo_comentarios, GTK_STATE_NORMAL, &memo_colour);
  gtk_widget_modify_text(Memo_comentarios, GTK_STATE_NORMAL, &black);
  ui::SetFontPixels(Memo_comentarios, 13);
  ui::SetAccessibleName(Memo_comentarios, "Comentarios");
  GtkWidget* memo_scroll = ui::NewScrolledFrame(Memo_comentarios);
  gtk_box_pack_start(GTK_BOX(Panel3), memo_scroll, TRUE, TRUE, 0);

  // An event box, so the close box gets its own background and the button press and release that
  // Panel5MouseDown and Panel5MouseUp handle.
  Panel5 = gtk_event_box_new();
  gtk_widget_set_name(Panel5, "Panel5");
  gtk_widget_set_size_request(Panel5, kCloseBoxWidth, -1);
  ui::SetBackground(Panel5, ui::ColorFromRgb(kCloseBoxColour));
  GtkWidget* cross = gtk_label_new("X");
  ui::SetFontPixels(cross, 16, true);
  ui::SetForeground(cross, ui::ColorFromRgb(0xFFFFFF));
  gtk_container_add(GTK_CONTAINER(Panel5), cross);
  gtk_widget_set_tooltip_text(Panel5, "Cerrar comentarios");
  ui::SetAccessibleName(Panel5, "Cerrar comentarios");
  g_signal_connect_after(Panel5, "expose-event", G_CALLBACK(PaintCloseBoxBevel), this);
  gtk_box_pack_end(GTK_BOX(Panel3), Panel5, FALSE, FALSE, 0);
  return Panel3;
}

GtkWidget* TForm2::BuildBottomBar() {
  GtkWidget* bar = gtk_hbox_new(FALSE, 0);
  // 497 - 452 = 45 pixels, the bar's fixed height.
  gtk_widget_set_size_request(bar, -1, kHeight - kBarTop);
  gtk_box_pack_start(GTK_BOX(bar), BuildLeftButtons(), FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(bar), BuildRightGroup(), FALSE, FALSE, 0);
  return bar;
}

// Goes two bins down from the picture button to the container holding its parts, and sets 16
// pixels only on the labels among them.
GtkWidget* TForm2::BuildLeftButtons() {
  GtkWidget* fixed = gtk_fixed_new();
  NUEVO_ITEM = ui::NewPictureButton("Nuevo", add_picture_.get());
  GList* parts = gtk_container_get_children(
      GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(NUEVO_ITEM))))));
  for (GList* p = parts; p != nullptr; p = p->next) {
    if (GTK_IS_LABEL(p->data)) ui::SetFontPixels(GTK_WIDGET(p->data), 16);
  }
  g_list_free(parts);
  ui::SetAccessibleName(NUEVO_ITEM, "Nuevo");
  gtk_widget_set_tooltip_text(NUEVO_ITEM, "Agregar un nuevo item");
  // part_left 0: the left fixed starts at the window's left edge, so only y is shifted.
  PlaceOnBar(fixed, NUEVO_ITEM, 0, 8, 452, 136, 36);
  BitBtn2 = NewIconButton(pencil_picture_.get(), "Editar", "Editar el item seleccionado");
  PlaceOnBar(fixed, BitBtn2, 0, 145, 452, 43, 36);
  return fixed;
}

GtkWidget* TForm2::BuildRightGroup() {
  GtkWidget* fixed = gtk_fixed_new();
  // 850 - 218 = 632 pixels, wide enough to reach the rightmost button, which ends at 842 in window
  // coordinates.
  gtk_widget_set_size_request(fixed, kWidth - kRightGroupLeft, -1);
  BuildFilterControls(fixed);
  BuildCountAndSpeedButtons(fixed);
  return fixed;
}

void TForm2::BuildFilterControls(GtkWidget* fixed) {
  // ed_filterChange casts the active index to FilterField, so the item order is tied to that
  // enum's values. Index 0 is the default set below.
  ComboBox1 = gtk_combo_box_text_new();
  for (const char* item :
       {"Todo", "Servicio", "Usuario", "Email", "Passwords", "Creado", "Notas"}) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(ComboBox1), item);
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(ComboBox1), 0);
  // A click on the drop-down does not move keyboard focus to it.
  gtk_combo_box_set_focus_on_click(GTK_COMBO_BOX(ComboBox1), FALSE);
  SetComboFontPixels(ComboBox1, 19);
  ui::SetAccessibleName(ComboBox1, "Filtrar por");
  PlaceOnBar(fixed, ComboBox1, kRightGroupLeft, 218, 453, 97, 33);

  ed_filter = gtk_entry_new();
  ui::SetFontPixels(ed_filter, 19);
  ui::SetAccessibleName(ed_filter, "Buscar");
  // Connected after, so the placeholder is drawn over the entry's own drawing.
  g_signal_connect_after(ed_filter, "expose-event", G_CALLBACK(DrawPlaceholder), nullptr);
  g_signal_connect(ed_filter, "focus-in-event", G_CALLBACK(RedrawOnFocusChange), nullptr);
  g_signal_connect(ed_filter, "focus-out-event", G_CALLBACK(RedrawOnFocusChange), nullptr);
  PlaceOnBar(fixed, ed_filter, kRightGroupLeft, 320, 456, 156, 33);

  BitBtn1 = NewIconButton(broom_picture_.get(), "Limpiar filtro", "Limpiar el filtro");
  PlaceOnBar(fixed, BitBtn1, kRightGroupLeft, 478, 452, 40, 36);
}

void TForm2::BuildCountAndSpeedButtons(GtkWidget* fixed) {
  StaticText1 = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(StaticText1), GTK_SHADOW_IN);
  StaticText1_label = gtk_label_new("");
  // The count is right-aligned within its sunken frame. RefreshCount shrinks its text to fit
  // kCountTextWidth.
  gtk_misc_set_alignment(GTK_MISC(StaticText1_label), 1.0f, 0.5f);
  gtk_misc_set_padding(GTK_MISC(StaticText1_label), 2, 0);
  ui::SetFontPixels(StaticText1_label, kCountFontPixels, true);
  ui::SetForeground(StaticText1_label, ui::ColorFromRgb(kCountColour));
  gtk_container_add(GTK_CONTAINER(StaticText1), StaticText1_label);
  ui::SetAccessibleName(StaticText1_label, "Cantidad de entradas");
  PlaceOnBar(fixed, StaticText1, kRightGroupLeft, 522, 453, 64, 33);

  // SpeedButton2 is the limit FitFilterChoice must not cross.
  SpeedButton2 = ui::MakeFlatPictureButton(gtk_button_new(), shredder_picture_.get(), "Eliminar",
                                           "Eliminar los seleccionados");
  PlaceOnBar(fixed, SpeedButton2, kRightGroupLeft, 695, 452, 49, 36);
  SpeedButton7 = ui::MakeFlatPictureButton(gtk_button_new(), menu_picture_.get(), "Menú", "Menú");
  PlaceOnBar(fixed, SpeedButton7, kRightGroupLeft, 746, 452, 47, 36);

  // A toggle button. Its "clicked" handler id is kept so SpeedButton9Click can undo a refused
  // reveal without running itself again.
  SpeedButton9 = ui::MakeFlatPictureButton(gtk_toggle_button_new(), eye_picture_.get(),
                                           "Ver contraseñas", "Ver contraseñas");
  PlaceOnBar(fixed, SpeedButton9, kRightGroupLeft, 795, 452, 47, 36);
}

void TForm2::ConnectHandlers() {
  // The three key-press handlers are connected in this order, so Tab handling runs before the lock
  // and list shortcuts.
  OnDeleteEvent<&TForm2::FormClose>(window_, this);
  OnKeyPress<&TForm2::MoveFocusByTab>(window_, this);
  OnKeyPress<&TForm2::LockShortcut>(window_, this);
  OnKeyPress<&TForm2::ListShortcut>(window_, this);
  OnSignal<&TForm2::ed_filterChange>(ed_filter, "changed", this);
  OnSignal<&TForm2::ComboBox1Change>(ComboBox1, "changed", this);
  OnClicked<&TForm2::BitBtn1Click>(BitBtn1, this);
  OnClicked<&TForm2::NUEVO_ITEMClick>(NUEVO_ITEM, this);
  OnClicked<&TForm2::BitBtn2Click>(BitBtn2, this);
  OnClicked<&TForm2::SpeedButton2Click>(SpeedButton2, this);
  OnClicked<&TForm2::SpeedButton7Click>(SpeedButton7, this);
  // Kept for g_signal_handler_block in SpeedButton9Click.
  reveal_clicked_id_ = OnSignal<&TForm2::SpeedButton9Click>(SpeedButton9, "clicked", this);
  OnButtonPress<&TForm2::Panel5MouseDown>(Panel5, this);
  OnButtonRelease<&TForm2::Panel5MouseUp>(Panel5, this);
  ConnectListHandlers();
}

// Tab visits ed_filter, ComboBox1, BitBtn1, BitBtn2, the comments (when
// shown), the list and NUEVO_ITEM, whatever containers they sit in.
bool TForm2::MoveFocusByTab(const GdkEventKey& key) {
  // Shift+Tab arrives as ISO_Left_Tab. Any Tab with Ctrl is left to GTK.
  const bool forward = key.keyval == GDK_KEY_Tab || key.keyval == GDK_KEY_KP_Tab;
  const bool backward = key.keyval == GDK_KEY_ISO_Left_Tab;
  if ((!forward && !backward) || (key.state & GDK_CONTROL_MASK) != 0) return false;
  std::vector<GtkWidget*> order = {ed_filter, ComboBox1, BitBtn1, BitBtn2};
  if (gtk_widget_get_visible(Panel3)) order.push_back(Memo_comentarios);
  order.push_back(VST);
  order.push_back(NUEVO_ITEM);
  GtkWidget* focus = gtk_window_get_focus(gtk_window());
  // When the focus is on none of these widgets, or on nothing, forward starts at ed_filter and
  // backward at NUEVO_ITEM.
  std::size_t next = forward ? 0 : order.size() - 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The ancestor test counts focus inside one of these widgets, such as a part of the drop-down,
    // as being on it.
    if (focus != nullptr && (focus == order[i] || gtk_widget_is_ancestor(focus, order[i]))) {
      // Wraps around: with seven widgets, forward from index 6 goes to 0, and backward from 0
      // gives (0 + 6) % 7 = 6.
      next = forward ? (i + 1) % order.size() : (i + order.size() - 1) % order.size();
      break;
    }
  }
  gtk_widget_grab_focus(order[next]);
  return true;
}

}  // namespace pivra
