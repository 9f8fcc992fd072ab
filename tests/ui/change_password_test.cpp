// "Cambiar clave maestra…" from the main window: the dialog's refusals, the
// change for a user in the modern form (read back afterwards by a fresh
// unlock with each password), and the move to the modern form offered to a
// classic user.
#include <gdk/gdkkeysyms.h>

#include <optional>
#include <string>
#include <vector>

#include "accounts/modern_settings.h"
#include "accounts/user_lock.h"
#include "accounts/user_unlock.h"
#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/app/application.h"
#include "ui/app/startup.h"
#include "ui/dialogs/change_password_dialog.h"
#include "ui/kit/strength_meter.h"
#include "ui/kit/widgets.h"
#include "vault/user_upgrade.h"
#include "vault/vault_store.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

constexpr char kNew[] = "otra clave \xc3\xb1 larga";
// The smallest limits libsodium accepts: the tests stay quick.
const KdfParams kQuick{kArgon2id13, 1, 8192};

class ChangePasswordTest : public MainWindowTest {
 protected:
  std::string ModernVault() const { return UserFolder("ana") + "/vst.datx"; }

  // The fixture's user moved to the modern form, logged in as the login
  // window does: with the key and the user's lock.
  void OpenModernWindow() {
    AddUser("ana", kFixturePassword);
    WriteTestFile(VaultFile(), ReadTestFile(SourcePath("tests/fixtures/main_window_vault.datc")));
    ASSERT_TRUE(UpgradeUser(AppPaths(), "ana", Secret(kFixturePassword),
                            DeriveKeys(kFixturePassword, kQuick, NewSalt()))
                    .upgraded());
    StartWindows();
    std::optional<Credentials> login = UnlockUser(AppPaths(), "ana", kFixturePassword);
    ASSERT_TRUE(login.has_value());
    LockAttempt lock = TakeUserLock(AppPaths(), "ana");
    ASSERT_EQ(lock.outcome, LockAttempt::Outcome::kTaken);
    main_ = &HandOverToMainWindow(VaultStore(AppPaths(), "ana", std::move(*login)),
                                  std::move(lock.lock));
    ShowAndWait(main_->window());
    Activate(main_->window());
  }

  static TChangePasswordDialog* Dialog() {
    return FindWindow<TChangePasswordDialog>("ChangePassword");
  }

  static void Fill(const char* current, const char* typed, const char* repeated) {
    gtk_entry_set_text(GTK_ENTRY(Dialog()->ed_current), current);
    gtk_entry_set_text(GTK_ENTRY(Dialog()->ed_new), typed);
    gtk_entry_set_text(GTK_ENTRY(Dialog()->ed_repeat), repeated);
  }

  // Opens the dialog from the menu item and runs `act` inside it; a dialog
  // `act` leaves open is cancelled.
  void ChangeFromMenu(const std::function<void()>& act) {
    bool shown = false;
    RunWhenShown("ChangePassword", [&] {
      shown = true;
      act();
      if (Dialog() != nullptr && Dialog()->ShowingModally()) Dialog()->CancelClick();
    });
    gtk_menu_item_activate(GTK_MENU_ITEM(main_->password_item));
    DrainEvents();
    EXPECT_TRUE(shown);
  }

  // The services of the modern vault as a fresh unlock with `password` reads
  // them; nullopt when the password does not unlock the user.
  std::optional<std::vector<std::string>> VaultSeenWith(const char* password) {
    std::optional<Credentials> login = UnlockUser(AppPaths(), "ana", password);
    if (!login) return std::nullopt;
    EntryList list;
    ReadVaultFile(ModernVault(), *login, list);
    std::vector<std::string> services;
    for (std::size_t i = 0; i < list.size(); ++i) services.push_back(list.entry(i).servicio);
    return services;
  }
};

TEST_F(ChangePasswordTest, AModernUserChangesThePasswordAndTheSessionGoesOnUnderIt) {
  OpenModernWindow();
  ASSERT_TRUE(main_->store().modern());
  EXPECT_STREQ(ui::AccessibleName(main_->password_item), "Cambiar clave maestra…");
  // An edit not stored yet: the change must not lose it.
  TData added;
  added.servicio = "Steam";
  main_->entries().Append(added);
  const std::string ini = ReadTestFile(UserFolder("ana") + "/data.ini");

  // Escape cancels; nothing is written.
  ChangeFromMenu([&] {
    for (const char* name : {"Clave actual", "Clave nueva", "Repita la clave nueva", "Aceptar",
                             "Cancelar", "Fortaleza de la contraseña"}) {
      EXPECT_NE(FindByAccessibleName(Dialog()->window(), name), nullptr) << name;
    }
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(Dialog()->ed_current)));
    Fill(kFixturePassword, kNew, kNew);
    EXPECT_GE(ui::ShownStrengthStep(Dialog()->strength_new.bar), 0);
    SendKey(Dialog()->window(), GDK_KEY_Escape);
    EXPECT_FALSE(Dialog()->ShowingModally());
  });
  EXPECT_TRUE(responder_.boxes.empty());
  EXPECT_EQ(ReadTestFile(UserFolder("ana") + "/data.ini"), ini);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Dialog()->ed_current)), "");

  // What is refused stays in the dialog, with its reason; Enter is Aceptar.
  struct Refused {
    const char* current;
    const char* typed;
    const char* repeated;
    const char* reason;
  };
  const Refused refused[] = {
      {kFixturePassword, "", "", "La clave nueva no puede estar vacía."},
      {kFixturePassword, kNew, "otra", "Las dos claves nuevas no coinciden; escríbalas otra vez."},
      {kFixturePassword, kFixturePassword, kFixturePassword,
       "La clave nueva es la misma que la actual; escriba otra distinta."},
      {"no es la clave", kNew, kNew, "La clave actual no es correcta."},
  };
  ChangeFromMenu([&] {
    for (const Refused& r : refused) {
      responder_.boxes.clear();
      Fill(r.current, r.typed, r.repeated);
      SendKey(Dialog()->window(), GDK_KEY_Return);
      ASSERT_EQ(responder_.boxes.size(), 1u) << r.reason;
      EXPECT_EQ(responder_.boxes[0].text, r.reason);
      EXPECT_EQ(responder_.boxes[0].parent, Dialog()->gtk_window());
      EXPECT_TRUE(Dialog()->ShowingModally());
    }
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Dialog()->ed_current)), "");
    responder_.boxes.clear();
    Fill(kFixturePassword, kNew, kNew);
    gtk_widget_grab_focus(Dialog()->ed_repeat);
    SendKey(Dialog()->window(), GDK_KEY_Return);
  });
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kInformation);
  EXPECT_EQ(responder_.boxes[0].text, "La clave maestra se cambió.");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Dialog()->ed_new)), "");

  std::vector<std::string> expected = kFixtureServices;
  expected.push_back("Steam");
  EXPECT_EQ(VaultSeenWith(kFixturePassword), std::nullopt);
  EXPECT_EQ(VaultSeenWith(kNew), expected);
  EXPECT_EQ(ReadModernSettings(IniFile::Load(UserFolder("ana") + "/data.ini"))->params, kQuick);
  EXPECT_TRUE(main_->holds_user_lock());

  // The session stores under the new key, asking nothing.
  responder_.boxes.clear();
  added.servicio = "Más";
  main_->entries().Append(added);
  SendDeleteEvent(main_->window());
  DrainEvents();
  EXPECT_TRUE(ui::ApplicationTerminated());
  EXPECT_TRUE(responder_.boxes.empty());
  expected.push_back("Más");
  EXPECT_EQ(VaultSeenWith(kNew), expected);
  EXPECT_EQ(ReadTestFile(UserFolder("ana") + "/bak/vst.datx"), ReadTestFile(ModernVault()));
}

TEST_F(ChangePasswordTest, AClassicUserIsOfferedTheMoveToTheModernForm) {
  OpenMainWindow();
  ASSERT_FALSE(main_->store().modern());

  responder_.Script(GTK_RESPONSE_NO);
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->password_item));
  DrainEvents();
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kInformationQuestion);
  EXPECT_EQ(responder_.boxes[0].title, "Cambiar clave maestra");
  EXPECT_NE(responder_.boxes[0].text.find("cifrado moderno"), std::string::npos);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(UserFormOf(AppPaths(), "ana"), UserForm::kClassic);

  responder_.boxes.clear();
  responder_.Script(GTK_RESPONSE_YES);
  ChangeFromMenu([&] {
    Fill(kFixturePassword, kNew, kNew);
    gtk_button_clicked(GTK_BUTTON(Dialog()->button_ok));
  });
  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(responder_.boxes[1].kind, BoxKind::kInformation);
  EXPECT_EQ(responder_.boxes[1].text.rfind("La clave maestra se cambió", 0), 0u);
  EXPECT_EQ(UserFormOf(AppPaths(), "ana"), UserForm::kModern);
  EXPECT_TRUE(main_->store().modern());
  EXPECT_EQ(VaultSeenWith(kFixturePassword), std::nullopt);
  EXPECT_EQ(VaultSeenWith(kNew), kFixtureServices);
  EXPECT_FALSE(fileio::Exists(VaultFile()));
}

}  // namespace
}  // namespace pivra::test
