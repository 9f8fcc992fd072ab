// The edit-entry dialog (Form6): changes the account fields of one entry.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/form.h"
#include "ui/kit/modal_form.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"
#include "vault/entry.h"

namespace pivra {

class TForm6;

// Creates a fresh edit dialog owned by `owner` (the main window), filled from
// `entry`, and shows it modally; the dialog is destroyed in every case when
// it closes. Returns the
// entry as OK leaves it (columna0 emptied, the six account fields as typed),
// or nullopt after Cancel or a close by the frame. The generator behind the
// dice keeps the settings of `user` (none when empty).
std::optional<TData> RunEditEntryDialog(TForm& owner, const TData& entry,
                                        const std::string& user = {});

class TForm6 : public TModalForm {
 public:
  TForm6();
  ~TForm6() override;

  GtkWidget* Panel1;
  GtkWidget* Label8;
  GtkWidget* Label15;
  GtkWidget* Label12;
  GtkWidget* Edit_USUARIO_EDITAR;
  GtkWidget* Label13;
  GtkWidget* combo_EMAIL_EDITAR;
  GtkWidget* BitBtn1;
  GtkWidget* Label14;
  GtkWidget* Edit_PASS_EDITAR;
  GtkWidget* button_pass_editar;
  GtkWidget* button_generar_pass;   // the dice: "Generar contraseña"
  ui::StrengthMeter strength_pass;  // bar under Edit_PASS_EDITAR, word at its right end
  GtkWidget* Label9;
  GtkWidget* Edit_pregunta_EDITAR;
  GtkWidget* Label10;
  GtkWidget* Edit_respuesta_EDITAR;
  GtkWidget* Label16;
  GtkWidget* Memo_NOTAS_EDITAR;         // the GtkTextView
  GtkWidget* Memo_NOTAS_EDITAR_scroll;  // its scrolled frame
  GtkWidget* BT_ACTUALIZAR_DATOS;
  GtkWidget* BT_CANCELAR_EDITAR;

  // Shows `entry` with `emails` as the e-mail choices.
  void Fill(const TData& entry, const std::vector<std::string>& emails);
  void SetEmailChoices(const std::vector<std::string>& emails);
  // `entry` as OK leaves it.
  TData EditedEntry(const TData& entry) const;

  // Handlers.
  void BT_ACTUALIZAR_DATOSClick() { CloseModal(ModalResult::kOk); }
  void BT_CANCELAR_EDITARClick() { CloseModal(ModalResult::kCancel); }
  void button_pass_editarClick();
  void BitBtn1Click();

 private:
  void BuildWindow();
  void BuildHeading(GtkWidget* fixed);
  void BuildFields(GtkWidget* fixed);
  void BuildButtons(GtkWidget* fixed);
  void ConnectHandlers();
  // The six fields whose texts EditedEntry reads (the memo's is its view).
  std::array<GtkWidget*, 6> TextFields() const;
  // The words of the entry being edited, for the strength estimate.
  std::vector<std::string> EntryWords() const;

  ui::PixbufPtr eye_;
};

}  // namespace pivra
