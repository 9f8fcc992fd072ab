/*
 * Builds the program's about box, a fixed-size window centred on its owner that lists the logo,
 * the program title in large bold text, four centred paragraphs wrapped to one width, and a close
 * button. ShowAboutWindow creates the window on its own stack frame and runs ShowModal, so the
 * window and its logo picture last only as long as that call. The CERRAR button, Escape and the
 * window's close box all lead to CloseClick, which ends the modal run with kCancel.
 */
#include "ui/windows/about_window.h"

#include <string>

#include "common/program_version.h"
#include "ui/kit/modal_form.h"
#include "ui/kit/pictures.h"
#include "ui/kit/widgets.h"

namespace pivra {
namespace {

constexpr const char* kDescription =
    "Pivra guarda las cuentas de tus servicios web: usuario, email, contraseña, "
    "pregunta secreta y comentarios.";
constexpr const char* kKeeper =
    "Es un guardián de contraseñas: cada usuario tiene su propia lista, cifrada con su "
    "contraseña maestra y guardada solo en esta computadora.";
constexpr const char* kLicence =
    "Pivra es software libre: puede redistribuirlo y modificarlo según la Licencia Pública "
    "General de GNU (GPL), versión 3 o cualquier versión posterior. Se ofrece SIN NINGUNA "
    "GARANTÍA. El texto de la licencia está en el archivo COPYING, junto al programa.";
constexpr const char* kOrigin = "Hecho por el equipo de Pivra; esta copia viene del paquete pivra-";

GtkWidget* NewWrappedLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  // The fixed 300-pixel width gives the wrapping label a width to break its lines against, so
  // every paragraph wraps to the same column.
  gtk_widget_set_size_request(label, 300, -1);
  ui::SetAccessibleName(label, text);
  return label;
}

class AboutWindow : public TModalForm {
 public:
  AboutWindow() : logo_(ui::LogoPicture()) {
    gtk_widget_set_name(window_, "AboutWindow");
    gtk_window_set_title(gtk_window(), "Acerca de Pivra");
    gtk_window_set_resizable(gtk_window(), FALSE);
    gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_container_set_border_width(GTK_CONTAINER(window_), 16);
    GtkWidget* column = gtk_vbox_new(FALSE, 10);
    gtk_container_add(GTK_CONTAINER(window_), column);

    GtkWidget* logo = gtk_image_new_from_pixbuf(logo_.get());
    ui::SetAccessibleName(logo, "Pivra");
    gtk_box_pack_start(GTK_BOX(column), logo, FALSE, FALSE, 0);
    GtkWidget* name = gtk_label_new(nullptr);
    // The title is escaped before it goes into the markup, so characters such as & or < in it are
    // shown as text and cannot break the span; the returned string is the caller's and is freed
    // just below.
    gchar* markup =
        g_markup_printf_escaped("<span size=\"x-large\" weight=\"bold\">%s</span>", kProgramTitle);
    gtk_label_set_markup(GTK_LABEL(name), markup);
    g_free(markup);
    ui::SetAccessibleName(name, kProgramTitle);
    gtk_box_pack_start(GTK_BOX(column), name, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), NewWrappedLabel(kDescription), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), NewWrappedLabel(kKeeper), FALSE, FALSE, 0);
    // The package line is the fixed prefix, the version and a closing period, built into a local
    // string that outlives the label's creation.
    const std::string origin = std::string(kOrigin) + kProgramVersion + ".";
    gtk_box_pack_start(GTK_BOX(column), NewWrappedLabel(origin.c_str()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), NewWrappedLabel(kLicence), FALSE, FALSE, 0);

    close_ = gtk_button_new_with_label("CERRAR");
    ui::SetAccessibleName(close_, "CERRAR");
    GtkWidget* row = gtk_hbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_CENTER);
    gtk_container_add(GTK_CONTAINER(row), close_);
    // Packed at the end, the button row sits below every paragraph.
    gtk_box_pack_end(GTK_BOX(column), row, FALSE, FALSE, 0);
    ui::PressOnEscape(gtk_window(), close_);
    OnClicked<&AboutWindow::CloseClick>(close_, this);
    // The close box does what CERRAR does, so the modal run ends the same way whichever one is
    // used.
    OnDeleteEvent<&AboutWindow::CloseClick>(window_, this);
    gtk_widget_show_all(column);
    // With the focus on CERRAR, Enter or Space closes the window straight away.
    gtk_widget_grab_focus(close_);
  }

  void CloseClick() { CloseModal(ModalResult::kCancel); }

 private:
  // Owns the logo's reference for as long as the window exists.
  ui::PixbufPtr logo_;
  GtkWidget* close_;
};

}  // namespace

void ShowAboutWindow(TForm& owner) {
  // The window lives on this stack frame and is destroyed when ShowModal returns.
  AboutWindow about;
  about.ShowModal(owner);
}

}  // namespace pivra
