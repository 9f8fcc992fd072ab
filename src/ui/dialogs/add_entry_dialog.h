// The add-entry dialog (Form5): picks a catalogue service or a typed site and
// fills a new entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/kit/form.h"
#include "ui/kit/modal_form.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"
#include "vault/entry.h"

namespace pivra {

class TForm5;

// Opens a fresh add-entry dialog owned by `owner` (the main window) and shows
// it modally; it stays, hidden, until the next one. Returns the new entry when the user
// added one; the caller appends it at the end of the list and refreshes the
// count. The generator behind the dice keeps the settings of `user` (none
// when empty).
std::optional<TData> OpenAddEntryDialog(TForm& owner, const std::string& user = {});

class TForm5 : public TModalForm {
 public:
  TForm5();  // runs FormCreate
  ~TForm5() override;

  GtkWidget* Panel1;
  GtkWidget* Label16;
  GtkWidget* VST_web;         // the GtkTreeView
  GtkWidget* VST_web_scroll;  // its scrolled frame
  GtkWidget* Check_otra_web;
  GtkWidget* Label12;
  GtkWidget* Label11;
  GtkWidget* Edit_usuario;
  GtkWidget* Label2;
  GtkWidget* combo_email;
  GtkWidget* BitBtn1;
  GtkWidget* Label3;
  GtkWidget* Edit_pass;
  GtkWidget* button_pass_add;
  GtkWidget* button_generar_pass;   // the dice: "Generar contraseña"
  ui::StrengthMeter strength_pass;  // bar under Edit_pass, word at its right end
  GtkWidget* Label7;
  GtkWidget* Edit_sitioweb;
  GtkWidget* Label9;
  GtkWidget* Edit_pregunta;
  GtkWidget* Label10;
  GtkWidget* Edit_respuesta;
  GtkWidget* Label8;
  GtkWidget* Memo_notas;         // the GtkTextView
  GtkWidget* Memo_notas_scroll;  // its scrolled frame
  GtkWidget* BT_AGREGAR_NUEVO_ITEM;
  GtkWidget* BT_CANCELAR_NUEVO_ITEM;

  // The opener's preparation: caption, every field emptied, the site field
  // hidden, `emails` as the e-mail choices.
  void PrepareForOpening(const std::vector<std::string>& emails);
  void SetEmailChoices(const std::vector<std::string>& emails);
  // The entry made by a successful add, once; nothing otherwise.
  std::optional<TData> TakeAddedEntry();
  bool ServiceListFilled() const { return service_list_filled_; }

  // Handlers.
  void FormCreate();
  void FormActivate();
  void BT_AGREGAR_NUEVO_ITEMClick();
  void BT_CANCELAR_NUEVO_ITEMClick();
  void Check_otra_webChange();
  void button_pass_addClick();
  void BitBtn1Click();
  bool VST_webMouseDown(const GdkEventButton& button);

 private:
  void BuildWindow();
  void BuildServiceList(GtkWidget* fixed);
  void BuildAccountFields(GtkWidget* fixed);
  void BuildOptionalFields(GtkWidget* fixed);
  void BuildButtons(GtkWidget* fixed);
  void ConnectHandlers();
  void EmptyFields();
  // The words of the entry being made, for the strength estimate.
  std::vector<std::string> EntryWords() const;
  // Position of the selected catalogue row, if any.
  std::optional<int> SelectedService() const;
  // What the service list's row for catalogue position `position` shows.
  static std::string_view VST_webGetText(std::size_t position);
  static GdkPixbuf* VST_webGetImageIndex(std::size_t position);

  GtkListStore* services_ = nullptr;  // one int column: the catalogue position
  bool service_list_filled_ = false;
  std::optional<TData> added_;
  ui::PixbufPtr eye_;
  ui::PixbufPtr cross_;
};

}  // namespace pivra
