// The box module: the general error report's text and answers, the handler
// guard, and what real boxes look like to a person.
#include <set>
#include <stdexcept>

#include "ui/app/app_state.h"
#include "ui/kit/form.h"
#include "ui/windows/login_window.h"
#include "ui_harness.h"

namespace pivra::test {
namespace {

using ui::BoxKind;

// Adds nothing of its own; it gives the tests UiTest's setup, including responder_ and kills_.
class DialogsTest : public UiTest {};

// Button labels in any order (GTK lays them out after its own convention).
std::set<std::string> Labels(const std::vector<std::string>& buttons) {
  return {buttons.begin(), buttons.end()};
}

// A plain TEST: no window is needed. A full stop is added whenever the message does not end in
// '.', even after '?', and an empty message becomes ".".
TEST(ErrorReportText, AddsAFullStopOnlyWhenMissingAndAppendsBothChoices) {
  const std::string tail =
      "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Vault broken", "Vault broken."},
      {"No space left on device.", "No space left on device."},
      {"", "."},
      {"¿Qué pasó?", "¿Qué pasó?."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ErrorReportText(c.message), c.shown + tail) << c.message;
  }
}

// A window whose only handler throws, wired like every real handler.
class ThrowingForm : public TForm {
 public:
  // Click is wired with OnClicked, the template real handlers use, so the throw passes through the
  // same guard.
  ThrowingForm() : button(gtk_button_new()) {
    gtk_container_add(GTK_CONTAINER(window_), button);
    OnClicked<&ThrowingForm::Click>(button, this);
  }
  void Click() {
    ++started;
    throw std::runtime_error("no se pudo leer");
  }
  GtkWidget* button;
  int started = 0;
};

TEST_F(DialogsTest, AnExceptionInAHandlerReachesTheReportNotGtk) {
  ThrowingForm form;
  // The exception becomes a single kErrorReport box parented on the form, carrying that message's
  // report text, and kills_ stays at 0.
  gtk_button_clicked(GTK_BUTTON(form.button));  // must return normally
  EXPECT_EQ(form.started, 1);
  ASSERT_EQ(responder_.boxes.size(), 1u);
  const ui::BoxRecord& box = responder_.boxes[0];
  EXPECT_EQ(box.kind, BoxKind::kErrorReport);
  EXPECT_EQ(box.text, ui::ErrorReportText("no se pudo leer"));
  EXPECT_EQ(box.parent, form.gtk_window());
  EXPECT_EQ(kills_, 0);
}

TEST_F(DialogsTest, RealReportOkGoesOnAndCancelKills) {
  ThrowingForm form;
  ShowAndWait(form.window());
  // Removing the recording responder makes real GTK boxes appear; each AnswerRealDialog is set
  // before the click that raises one, answers it with the given response and records what it saw.
  ui::SetBoxResponderForTesting(nullptr);

  auto ok = AnswerRealDialog(GTK_RESPONSE_OK);
  gtk_button_clicked(GTK_BUTTON(form.button));
  ASSERT_TRUE(ok->seen);
  EXPECT_EQ(kills_, 0);
  EXPECT_EQ(ok->type, GTK_MESSAGE_ERROR);
  EXPECT_EQ(ok->text,
            "no se pudo leer.\n\nPress OK to ignore and risk data corruption.\n"
            "Press Cancel to kill the program.");
  EXPECT_EQ(Labels(ok->buttons), (std::set<std::string>{"OK", "Cancel"}));
  EXPECT_TRUE(ok->modal);
  EXPECT_EQ(ok->transient_for, form.gtk_window());

  auto cancel = AnswerRealDialog(GTK_RESPONSE_CANCEL);
  gtk_button_clicked(GTK_BUTTON(form.button));
  ASSERT_TRUE(cancel->seen);
  EXPECT_EQ(kills_, 1);

  // Closing the box without an answer is not a request to kill.
  auto closed = AnswerRealDialog(GTK_RESPONSE_DELETE_EVENT);
  // A delete-event response leaves kills_ at 1: only Cancel counted.
  gtk_button_clicked(GTK_BUTTON(form.button));
  ASSERT_TRUE(closed->seen);
  EXPECT_EQ(kills_, 1);
}

TEST_F(DialogsTest, ConfirmationIsTrueOnlyOnYes) {
  ThrowingForm form;
  const struct {
    int response;
    bool expected;
  } cases[] = {
      {GTK_RESPONSE_YES, true}, {GTK_RESPONSE_NO, false}, {GTK_RESPONSE_DELETE_EVENT, false}};
  ui::SetBoxResponderForTesting(nullptr);
  // Confirm is true for YES and false both for NO and for closing the box; each question box shows
  // the text unchanged, with Sí and No buttons.
  for (const auto& c : cases) {
    auto seen = AnswerRealDialog(c.response);
    EXPECT_EQ(ui::Confirm(form.gtk_window(), "Confirmas ver todos tus passwords ?"), c.expected)
        << c.response;
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, "Confirmas ver todos tus passwords ?");
    EXPECT_EQ(Labels(seen->buttons), (std::set<std::string>{"Sí", "No"}));
    EXPECT_EQ(seen->type, GTK_MESSAGE_QUESTION);
  }
}

TEST_F(DialogsTest, InputBoxGivesTheTypedTextOnlyOnOk) {
  ThrowingForm form;
  ui::SetBoxResponderForTesting(nullptr);
  // The text is typed into the box and returned as typed, including its spaces; Cancel gives
  // nullopt even though text was entered.
  auto seen = AnswerRealDialog(GTK_RESPONSE_OK, " ana@correo.es ");
  EXPECT_EQ(ui::InputBox(form.gtk_window(), "Pivra 1.3", "Agregar nuevo email: "),
            " ana@correo.es ");
  ASSERT_TRUE(seen->seen);
  EXPECT_EQ(seen->title, "Pivra 1.3");
  EXPECT_EQ(seen->transient_for, form.gtk_window());

  AnswerRealDialog(GTK_RESPONSE_CANCEL, "descartado");
  EXPECT_EQ(ui::InputBox(form.gtk_window(), "Pivra 1.3", "Agregar nuevo email: "), std::nullopt);
}

TEST_F(DialogsTest, PlainAndInformationBoxesHaveOneButton) {
  ThrowingForm form;
  ui::SetBoxResponderForTesting(nullptr);
  // Both boxes are answered before they are shown; the plain one uses GTK_MESSAGE_OTHER and the
  // information one GTK_MESSAGE_INFO, and each has a single Aceptar button and is modal.
  auto plain = AnswerRealDialog(GTK_RESPONSE_OK);
  ui::ShowMessage(form.gtk_window(), "la clave NO es correcta");
  auto info = AnswerRealDialog(GTK_RESPONSE_OK);
  ui::ShowInformation(form.gtk_window(), "Seleccione un item primero!");
  ASSERT_TRUE(plain->seen && info->seen);
  EXPECT_EQ(plain->buttons, std::vector<std::string>{"Aceptar"});
  EXPECT_EQ(plain->type, GTK_MESSAGE_OTHER);
  EXPECT_EQ(info->buttons, std::vector<std::string>{"Aceptar"});
  EXPECT_EQ(info->type, GTK_MESSAGE_INFO);
  EXPECT_TRUE(plain->modal && info->modal);
}

}  // namespace
}  // namespace pivra::test
