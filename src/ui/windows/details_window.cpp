/*
 * Builds and runs the details window, which shows one entry. An orange band at the top holds the
 * service name. Below it are fields for the user, the email and the masked password, an eye toggle
 * that unmasks the password, and a link that switches the window between its collapsed and
 * expanded heights to show or hide a read-only text area with the other fields. Fill loads an
 * entry, and ShowModal or ShowNonModal display it. Every show and every activation collapses the
 * window again. FormClose runs on the close box, on Escape and on a lock during the modal run. It
 * masks the password again, hides the window, empties every field and then calls on_closed_.
 */
#include "ui/windows/details_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <memory>

#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/kit/modal_gate.h"
#include "ui/kit/pictures.h"
#include "ui/kit/secret_clipboard.h"
#include "ui/kit/signal_glue.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

constexpr std::uint32_t kBandColour = 0xFF633C;
constexpr std::uint32_t kLabelGreen = 0x008000;
constexpr std::uint32_t kLinkBlue = 0x0000FF;
constexpr int kFontPixels = 13;
// The x at which every field box starts; the field labels are right-aligned against it.
constexpr int kBoxLeft = 104;
constexpr const char* kMoreDetails = "Ver más detalles...";
constexpr const char* kLessDetails = "Ver menos detalles...";

// Starts from a copy of the theme's font, so the family is kept, and sets only the pixel size,
// bold weight and italic style; the copy is freed once it has been applied.
void SetItalicFont(GtkWidget* widget, int pixels) {
  PangoFontDescription* font = pango_font_description_copy(gtk_widget_get_style(widget)->font_desc);
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
  gtk_widget_modify_font(widget, font);
  pango_font_description_free(font);
}

// The width the widget asks for with its current text and font, measured before the window is
// shown.
int NaturalWidth(GtkWidget* widget) {
  GtkRequisition natural{};
  gtk_widget_size_request(widget, &natural);
  return natural.width;
}

// The labels end 4 pixels before their boxes, however wide the desktop's
// font makes them.
GtkWidget* FieldLabel(GtkWidget* fixed, const char* text, int x, int y) {
  GtkWidget* label = gtk_label_new(text);
  SetItalicFont(label, kFontPixels);
  ui::SetForeground(label, ui::ColorFromRgb(kLabelGreen));
  ui::SetAccessibleName(label, text);
  gtk_fixed_put(GTK_FIXED(fixed), label, x, y);
  // The label never moves right of its design x. For example, if "Passwords :" measures 80 pixels,
  // min(24, 104 - 4 - 80 = 20) moves it to 20; if it measures 70, min(24, 30) leaves it at 24.
  gtk_fixed_move(GTK_FIXED(fixed), label, std::min(x, kBoxLeft - 4 - NaturalWidth(label)), y);
  return label;
}

GtkWidget* Box(GtkWidget* fixed, const char* name, int x, int y) {
  GtkWidget* entry = gtk_entry_new();
  ui::SetFontPixels(entry, kFontPixels);
  ui::SetAccessibleName(entry, name);
  // Boxes are 216 pixels wide from x 104, so they end at 320, before the eye button at 328.
  ui::PlaceAt(fixed, entry, x, y, 216, 24);
  return entry;
}

}  // namespace

TForm4::TForm4() : eye_picture_(ui::EyePicture(64)) {
  BuildWindow();
  ui::RunGuarded(gtk_window(), [this] { FormCreate(); });
}

// Handlers that carry this form are disconnected from the window and from the copy menu first; the
// menu is attached to the window rather than packed inside it, so it is destroyed here on its own.
TForm4::~TForm4() {
  DisconnectHandlersBelow(window_, this);
  DisconnectHandlersBelow(copy_menu, this);
  gtk_widget_destroy(copy_menu);
}

void TForm4::BuildWindow() {
  gtk_widget_set_name(window_, "Form4");
  gtk_window_set_title(gtk_window(), "Pivra 1.3 por Zorbin");
  gtk_window_set_resizable(gtk_window(), FALSE);
  gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(gtk_window(), TRUE);
  // Close and minimise, no maximise.
  g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     gdk_window_set_functions(
                         gtk_widget_get_window(w),
                         GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
                   }),
                   nullptr);
  fixed_ = gtk_fixed_new();
  // The size request on the fixed area sets the client size; the window itself is not resizable.
  gtk_widget_set_size_request(fixed_, kWidth, kCollapsedHeight);
  gtk_container_add(GTK_CONTAINER(window_), fixed_);
  BuildBand(fixed_);
  BuildCredentials(fixed_);
  BuildMoreDetails(fixed_);
  // The eye button and the link are left out of this list, so Tab moves through user, email,
  // password and the details area.
  ui::SetTabOrder(fixed_, {Edit1, Edit2, Edit3, gtk_widget_get_parent(Memo1)});
  // The copy menu is built before the handlers are connected, because the right-click handler pops
  // it up.
  BuildCopyMenu();
  ConnectHandlers();
  // Only the contents are shown here; the window itself appears in Show.
  gtk_widget_show_all(fixed_);
}

void TForm4::BuildBand(GtkWidget* fixed) {
  Panel1 = gtk_event_box_new();
  gtk_widget_set_name(Panel1, "Panel1");
  ui::SetBackground(Panel1, ui::ColorFromRgb(kBandColour));
  ui::PlaceAt(fixed, Panel1, 0, 0, kWidth, 48);
  GtkWidget* band = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(Panel1), band);
  Label2 = gtk_label_new("Saludos");
  ui::SetFontPixels(Label2, 20, true);
  ui::SetForeground(Label2, ui::ColorFromRgb(0xFFFFFF));
  gtk_misc_set_alignment(GTK_MISC(Label2), 0.0f, 0.0f);
  // As wide as the band leaves: a longer name is cut at the window's edge,
  // neither wrapped nor shortened.
  ui::PlaceAt(band, Label2, 192, 8, kWidth - 192, 32);
}

void TForm4::BuildCredentials(GtkWidget* fixed) {
  Label1 = FieldLabel(fixed, "Usuario :", 41, 72);
  Edit1 = Box(fixed, "Usuario", 104, 64);
  Label3 = FieldLabel(fixed, "Email :", 53, 104);
  Edit2 = Box(fixed, "Email", 104, 96);
  Label4 = FieldLabel(fixed, "Passwords :", 24, 136);
  Edit3 = Box(fixed, "Passwords", 104, 128);
  gtk_entry_set_visibility(GTK_ENTRY(Edit3), FALSE);
  gtk_entry_set_invisible_char(GTK_ENTRY(Edit3), '*');
  ui::WirePasswordEntry(Edit3);

  // A toggle button, so its pressed state is the password's visibility; 106 by 89 pixels spans the
  // three field rows from y 64 to 153.
  SpeedButton1 = ui::MakeFlatPictureButton(gtk_toggle_button_new(), eye_picture_.get(),
                                           "Ver contraseña", "Ver contraseña");
  ui::PlaceAt(fixed, SpeedButton1, 328, 64, 106, 89);
}

void TForm4::BuildMoreDetails(GtkWidget* fixed) {
  Label5 = gtk_label_new(kMoreDetails);
  SetItalicFont(Label5, kFontPixels);
  ui::SetForeground(Label5, ui::ColorFromRgb(kLinkBlue));
  Label5_box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(Label5_box), FALSE);
  gtk_container_add(GTK_CONTAINER(Label5_box), Label5);
  ui::SetAccessibleName(Label5_box, "Más detalles");
  // The hand cursor is set on realize, once the event box's input window exists.
  g_signal_connect(Label5_box, "realize", G_CALLBACK(+[](GtkWidget* box, gpointer) {
                     GdkCursor* hand = gdk_cursor_new(GDK_HAND2);
                     gdk_window_set_cursor(gtk_widget_get_window(box), hand);
                     gdk_cursor_unref(hand);
                   }),
                   nullptr);
  // Both texts stay inside the window, whatever the font.
  gtk_label_set_text(GTK_LABEL(Label5), kLessDetails);
  gtk_fixed_put(GTK_FIXED(fixed), Label5_box, 317, 168);
  const int widest = NaturalWidth(Label5);
  gtk_label_set_text(GTK_LABEL(Label5), kMoreDetails);
  // The position is measured with the longer text and then the shorter one is restored. For
  // example, if the longer text is 140 pixels wide, min(317, 456 - 6 - 140 = 310) moves the link
  // to 310, which keeps 6 pixels clear of the right edge.
  gtk_fixed_move(GTK_FIXED(fixed), Label5_box, std::min(317, kWidth - 6 - widest), 168);

  Memo1 = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(Memo1), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(Memo1), GTK_WRAP_WORD_CHAR);
  ui::SetFontPixels(Memo1, kFontPixels);
  ui::SetAccessibleName(Memo1, "Detalles");
  GtkWidget* scroll = ui::NewScrolledFrame(Memo1);
  // The area starts at y 216, below the collapsed height of 199, so it is visible only when the
  // window is expanded to 367.
  ui::PlaceAt(fixed, scroll, 64, 216, 370, 128);
}

void TForm4::ConnectHandlers() {
  OnDeleteEvent<&TForm4::FormClose>(window_, this);
  OnKeyPress<&TForm4::FormKeyPress>(window_, this);
  // The handler's id is kept so that FormClose can block it while it resets the toggle.
  eye_clicked_id_ = OnSignal<&TForm4::SpeedButton1Click>(SpeedButton1, "clicked", this);
  OnButtonRelease<&TForm4::Label5Release>(Label5_box, this);
  OnNotify<&TForm4::OnActiveChanged>(window_, "notify::is-active", this);
  ConnectCopyMenus();
}

void TForm4::OnActiveChanged() {
  // The is-active notification arrives both when the window gains activation and when it loses it;
  // only gaining it resets the window.
  if (gtk_window_is_active(gtk_window())) FormActivate();
}

void TForm4::Fill(const TData& entry) {
  ui::SetEntryText(Edit1, entry.usuario);
  ui::SetEntryText(Edit2, entry.email);
  ui::SetEntryText(Edit3, entry.password);
  // A blank line separates the creation date from the comments, which follow on the line after
  // their heading.
  const std::string lines = "Pregunta Secreta  : " + entry.pregunta + "\n" +
                            "Respuesta Secreta : " + entry.respuesta + "\n" +
                            "Fecha de Creación : " + entry.creado + "\n" + "\n" +
                            "Comentarios :" + "\n" + entry.comentarios;
  ui::SetMemoText(Memo1, lines);
  ui::SetLabelText(Label2, entry.servicio);
}

std::string TForm4::MemoText() const {
  return ui::MemoText(Memo1);
}

// Both the area's request and the window are resized, and height_ records the value that
// ClientHeight reports.
void TForm4::SetHeight(int height) {
  height_ = height;
  gtk_widget_set_size_request(fixed_, kWidth, height);
  gtk_window_resize(gtk_window(), kWidth, height);
}

void TForm4::Show() {
  // Resetting closed_ makes a new modal run wait for a fresh close.
  closed_ = false;
  gtk_widget_show(window_);
  gtk_window_present(gtk_window());
  // Being shown is an activation, also where no window manager hands the
  // window the focus.
  FormActivate();
}

void TForm4::ShowModal() {
  // The window is modal only while this call waits and is set back to non-modal afterwards.
  gtk_window_set_modal(gtk_window(), TRUE);
  Show();
  // A lock closes it as its close box would.
  const ui::ModalScope scope([this] { FormClose(); });
  // Returns once FormClose has set closed_.
  ui::RunLoopUntil([this] { return closed_; });
  gtk_window_set_modal(gtk_window(), FALSE);
}

void TForm4::ShowNonModal() {
  Show();
}

void TForm4::FormActivate() {
  SetHeight(kCollapsedHeight);
  gtk_label_set_text(GTK_LABEL(Label5), kMoreDetails);
  collapsed_ = true;
}

void TForm4::Label5Click() {
  // Each click switches the link's text, the height and collapsed_ together.
  if (collapsed_) {
    gtk_label_set_text(GTK_LABEL(Label5), kLessDetails);
    SetHeight(kExpandedHeight);
    collapsed_ = false;
  } else {
    gtk_label_set_text(GTK_LABEL(Label5), kMoreDetails);
    SetHeight(kCollapsedHeight);
    collapsed_ = true;
  }
}

bool TForm4::Label5Release(const GdkEventButton& button) {
  // Only the left button follows the link; other buttons return false and go on to other handlers.
  if (button.button != 1) return false;
  Label5Click();
  return true;
}

void TForm4::SpeedButton1Click() {
  gtk_entry_set_visibility(GTK_ENTRY(Edit3),
                           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(SpeedButton1)));
}

void TForm4::FormClose() {
  gtk_entry_set_visibility(GTK_ENTRY(Edit3), FALSE);
  // Changing the toggle from code emits its click signal, so the handler is blocked while the
  // toggle is turned off.
  g_signal_handler_block(SpeedButton1, eye_clicked_id_);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(SpeedButton1), FALSE);
  g_signal_handler_unblock(SpeedButton1, eye_clicked_id_);
  Hide();
  // Setting closed_ ends a modal run that is waiting in ShowModal.
  closed_ = true;
  // A closed details window is never shown again: it keeps no credentials.
  for (GtkWidget* box : {Edit1, Edit2, Edit3}) ui::ClearEntry(box);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(Memo1)), "", 0);
  // Called last, once every field has been emptied.
  if (on_closed_) on_closed_();
}

// Escape closes the window as its close button does.
bool TForm4::FormKeyPress(const GdkEventKey& key) {
  // Ctrl+B is checked before Escape.
  if (CopyShortcut(key)) return true;
  // Only the default accelerator modifiers count, so Caps Lock or Num Lock does not stop Escape
  // from closing the window.
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  if (key.keyval != GDK_KEY_Escape || modifiers != 0) return false;
  FormClose();
  return true;
}

}  // namespace pivra
