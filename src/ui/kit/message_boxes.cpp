/*
 * Every box goes through Ask. It picks the answer a lock would give and returns it at once while
 * ClosingModals holds. Otherwise it hands the box to a test responder if one is set, or builds and
 * runs the GTK dialog for the kind: message, text or password input, or open-file chooser. Each
 * run sits inside a ModalScope whose action answers the dialog with that cancel response. The
 * public functions turn the reply's response into a bool or an optional, and ReportUncaughtError
 * can end the process through KillProgram.
 */
#include "ui/kit/message_boxes.h"

#include "common/program_version.h"
#include "common/secret.h"
#include "ui/kit/modal_gate.h"
#include "ui/kit/widgets.h"

#include <cstdlib>

namespace pivra::ui {
namespace {

constexpr const char* kAppTitle = kProgramTitle;

// Test state: a set responder answers every box in place of GTK, and a set kill_hook replaces the
// process exit.
BoxResponder* responder = nullptr;
std::function<void()> kill_hook;

struct Button {
  const char* label;
  int response;
};

// The labels in button order, recorded in the BoxRecord the responder sees.
std::vector<std::string> Labels(const std::vector<Button>& buttons) {
  std::vector<std::string> labels;
  labels.reserve(buttons.size());
  for (const Button& b : buttons) labels.emplace_back(b.label);
  return labels;
}

void PlaceOver(GtkWidget* dialog, GtkWindow* parent) {
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (parent != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  }
  // Centered on the parent only when the parent is shown, otherwise on the screen.
  const bool parent_shown = parent != nullptr && gtk_widget_get_visible(GTK_WIDGET(parent));
  gtk_window_set_position(GTK_WINDOW(dialog),
                          parent_shown ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
}

void AddButtons(GtkWidget* dialog, const std::vector<Button>& buttons) {
  for (const Button& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.response);
  // Needs at least one button, since front() is read; the first button becomes the default
  // response.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.front().response);
}

// The box's answer, unless a lock closes it first with `cancel`.
int RunUntilAnswered(GtkWidget* dialog, int cancel) {
  // The scope lasts exactly as long as gtk_dialog_run, so a lock can answer this dialog only while
  // it runs.
  const ModalScope scope([dialog, cancel] { gtk_dialog_response(GTK_DIALOG(dialog), cancel); });
  return gtk_dialog_run(GTK_DIALOG(dialog));
}

int RunDialog(GtkWidget* dialog, int cancel) {
  const int response = RunUntilAnswered(dialog, cancel);
  // Destroyed only after the answer is taken, on the plain message path.
  gtk_widget_destroy(dialog);
  return response;
}

// What a box closed by a lock answers: its "No" or "Cancelar", else as if
// its frame were closed. Not the error report's "Cancel", which would end
// the program: a closed report carries on, as its OK does.
int CancelResponse(BoxKind kind, const std::vector<Button>& buttons) {
  // For kYesNoButtons this gives GTK_RESPONSE_NO and for kOkCancelButtons GTK_RESPONSE_CANCEL.
  // kOkButton has neither, so it gives GTK_RESPONSE_DELETE_EVENT.
  if (kind == BoxKind::kErrorReport) return GTK_RESPONSE_DELETE_EVENT;
  for (const Button& b : buttons) {
    if (b.response == GTK_RESPONSE_NO || b.response == GTK_RESPONSE_CANCEL) return b.response;
  }
  return GTK_RESPONSE_DELETE_EVENT;
}

// Kinds not named here, such as kMessage, get GTK_MESSAGE_OTHER.
GtkMessageType MessageTypeOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::kInformation:
    case BoxKind::kInformationQuestion:
      return GTK_MESSAGE_INFO;
    case BoxKind::kError:
    case BoxKind::kErrorReport:
      return GTK_MESSAGE_ERROR;
    case BoxKind::kConfirmation:
      return GTK_MESSAGE_QUESTION;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

int RunMessageBox(const BoxRecord& box, const std::vector<Button>& buttons, int cancel) {
  // The text goes through "%s", so a '%' in it is shown as typed, not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(box.parent, GTK_DIALOG_MODAL, MessageTypeOf(box.kind),
                                             GTK_BUTTONS_NONE, "%s", box.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  PlaceOver(dialog, box.parent);
  AddButtons(dialog, buttons);
  return RunDialog(dialog, cancel);
}

BoxReply RunInputBox(const BoxRecord& box, const std::vector<Button>& buttons, int cancel) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  PlaceOver(dialog, box.parent);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GtkWidget* prompt = gtk_label_new(box.text.c_str());
  gtk_misc_set_alignment(GTK_MISC(prompt), 0.0f, 0.5f);
  GtkWidget* field = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
  // The password kind hides the typed characters.
  if (box.kind == BoxKind::kPasswordInput) gtk_entry_set_visibility(GTK_ENTRY(field), FALSE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(prompt), field);
  gtk_container_set_border_width(GTK_CONTAINER(area), 8);
  gtk_box_set_spacing(GTK_BOX(area), 6);
  gtk_box_pack_start(GTK_BOX(area), prompt, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), field, FALSE, FALSE, 0);
  gtk_widget_show_all(area);
  AddButtons(dialog, buttons);
  BoxReply reply;
  reply.response = RunUntilAnswered(dialog, cancel);
  // Any answer but `cancel` reads the field, a closed frame included. Callers keep the input only
  // for GTK_RESPONSE_OK.
  if (reply.response != cancel) reply.input = gtk_entry_get_text(GTK_ENTRY(field));
  ClearEntry(field);  // a typed password goes with the box
  gtk_widget_destroy(dialog);
  return reply;
}

// GTK's own chooser; `box.text` is the folder it opens in.
BoxReply RunOpenFileBox(const BoxRecord& box, const std::vector<Button>& buttons, int cancel) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(box.title.c_str(), box.parent,
                                                  GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  AddButtons(dialog, buttons);
  // AddButtons made the first button the default, which is Cancelar in ChooseFileToOpen's list;
  // the default goes back to the accept button here.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  if (!box.text.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), box.text.c_str());
  }
  BoxReply reply;
  reply.response = RunUntilAnswered(dialog, cancel);
  // The filename is read whatever the answer; ChooseFileToOpen drops it unless the answer is
  // GTK_RESPONSE_ACCEPT.
  if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
    reply.input = chosen;
    g_free(chosen);
  }
  gtk_widget_destroy(dialog);
  return reply;
}

BoxReply Ask(BoxKind kind, GtkWindow* parent, std::string title, std::string text,
             const std::vector<Button>& buttons) {
  // Worked out before the ClosingModals check, so a lock and a cancelled responder answer alike.
  const int cancel = CancelResponse(kind, buttons);
  // A lock is closing every box: this one is answered as its "Cancelar".
  if (ClosingModals()) return BoxReply{cancel, {}};
  BoxRecord box{kind, std::move(title), std::move(text), Labels(buttons), parent};
  if (responder != nullptr) {
    // No GTK dialog is built here. The scope's empty action still lets a lock mark the box
    // cancelled while the responder answers. The responder's input is then wiped, and the lock's
    // answer is returned.
    const ModalScope scope([] {});
    BoxReply reply = responder->Answer(box);
    if (!scope.cancelled()) return reply;
    WipeString(reply.input);
    return BoxReply{cancel, {}};
  }
  // Each of the remaining kinds falls through to a plain message box.
  if (kind == BoxKind::kInput || kind == BoxKind::kPasswordInput) {
    return RunInputBox(box, buttons, cancel);
  }
  if (kind == BoxKind::kOpenFile) return RunOpenFileBox(box, buttons, cancel);
  return BoxReply{RunMessageBox(box, buttons, cancel), {}};
}

// In each set the first button is the default.
const std::vector<Button> kOkButton = {{"Aceptar", GTK_RESPONSE_OK}};
const std::vector<Button> kYesNoButtons = {{"Sí", GTK_RESPONSE_YES}, {"No", GTK_RESPONSE_NO}};
const std::vector<Button> kOkCancelButtons = {{"Aceptar", GTK_RESPONSE_OK},
                                              {"Cancelar", GTK_RESPONSE_CANCEL}};
// The report's text names its buttons "OK" and "Cancel", so they carry those words.
const std::vector<Button> kReportButtons = {{"OK", GTK_RESPONSE_OK},
                                            {"Cancel", GTK_RESPONSE_CANCEL}};

// With no hook, std::_Exit ends the process at once, running no destructors or atexit handlers.
void KillProgram() {
  if (kill_hook) {
    kill_hook();
    return;
  }
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

void SetBoxResponderForTesting(BoxResponder* r) {
  responder = r;
}
void SetKillHookForTesting(std::function<void()> hook) {
  kill_hook = std::move(hook);
}

// The plain message carries the program's title; the other boxes carry a fixed Spanish title.
void ShowMessage(GtkWindow* parent, const std::string& text) {
  Ask(BoxKind::kMessage, parent, kAppTitle, text, kOkButton);
}

void ShowInformation(GtkWindow* parent, const std::string& text) {
  Ask(BoxKind::kInformation, parent, "Información", text, kOkButton);
}

void ShowError(GtkWindow* parent, const std::string& text) {
  Ask(BoxKind::kError, parent, "Error", text, kOkButton);
}

bool Confirm(GtkWindow* parent, const std::string& text) {
  return Ask(BoxKind::kConfirmation, parent, "Confirmación", text, kYesNoButtons).response ==
         GTK_RESPONSE_YES;
}

// Unlike Confirm, a box closed by its frame (GTK_RESPONSE_DELETE_EVENT) counts as yes. A lock
// answers No, so it counts as no.
bool ConfirmUnlessDeclined(GtkWindow* parent, const std::string& text) {
  return Ask(BoxKind::kConfirmation, parent, "Confirmación", text, kYesNoButtons).response !=
         GTK_RESPONSE_NO;
}

bool ConfirmInformation(GtkWindow* parent, const std::string& title, const std::string& text) {
  return Ask(BoxKind::kInformationQuestion, parent, title, text, kYesNoButtons).response ==
         GTK_RESPONSE_YES;
}

std::optional<std::string> ChooseFileToOpen(GtkWindow* parent, const std::string& title,
                                            const std::string& accept, const std::string& folder) {
  // Cancelar comes first, so RunOpenFileBox resets the default to the accept button. The label
  // pointer stays valid while `accept` lives, which covers the call.
  const std::vector<Button> buttons = {{"Cancelar", GTK_RESPONSE_CANCEL},
                                       {accept.c_str(), GTK_RESPONSE_ACCEPT}};
  BoxReply reply = Ask(BoxKind::kOpenFile, parent, title, folder, buttons);
  // An accepted chooser that names no file also gives nullopt.
  if (reply.response != GTK_RESPONSE_ACCEPT || reply.input.empty()) return std::nullopt;
  return std::move(reply.input);
}

std::optional<Secret> PasswordBox(GtkWindow* parent, const std::string& title,
                                  const std::string& prompt) {
  BoxReply reply = Ask(BoxKind::kPasswordInput, parent, title, prompt, kOkCancelButtons);
  // Copied out and wiped: a moved short string would leave its bytes behind.
  std::optional<Secret> typed;
  if (reply.response == GTK_RESPONSE_OK) typed.emplace(reply.input);
  WipeString(reply.input);
  return typed;
}

std::optional<std::string> InputBox(GtkWindow* parent, const std::string& title,
                                    const std::string& prompt) {
  BoxReply reply = Ask(BoxKind::kInput, parent, title, prompt, kOkCancelButtons);
  if (reply.response != GTK_RESPONSE_OK) return std::nullopt;
  return std::move(reply.input);
}

// "Disk full" becomes "Disk full." followed by the two lines. "Done." keeps its single period, and
// an empty message becomes ".".
std::string ErrorReportText(const std::string& message) {
  std::string text = message;
  if (text.empty() || text.back() != '.') text += '.';
  text += "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
  return text;
}

// Ask may throw, on allocation for one; the catch below keeps that from leaving this noexcept
// function.
void ReportUncaughtError(GtkWindow* parent, const std::string& message) noexcept {
  try {
    const BoxReply reply =
        Ask(BoxKind::kErrorReport, parent, "Error", ErrorReportText(message), kReportButtons);
    // Only an explicit Cancel kills; a box closed by other means counts as OK.
    if (reply.response == GTK_RESPONSE_CANCEL) KillProgram();
  } catch (...) {
    // Nothing more can be reported (memory is gone); carry on as with OK.
  }
}

}  // namespace pivra::ui
