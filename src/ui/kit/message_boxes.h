// Every box the program shows goes through here: plain messages, information,
// errors, Yes/No questions, the one-line input box and the general error
// report. Boxes are modal and stay above the window that opened them.
//
// Tests install a BoxResponder that records each box and answers it instead
// of a person; without one, real GTK dialogs run.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/secret.h"

namespace pivra::ui {

enum class BoxKind {
  kMessage,
  kInformation,
  kError,
  kConfirmation,
  kInput,
  kErrorReport,
  kInformationQuestion,  // Yes/No with the information icon
  kOpenFile,             // a file chooser; the text is the folder it opens in
  kPasswordInput,        // a one-line field whose text is not shown
};

struct BoxRecord {
  BoxKind kind = BoxKind::kMessage;
  std::string title;
  std::string text;  // for an input box: the prompt
  std::vector<std::string> buttons;
  GtkWindow* parent = nullptr;
};

// The person's answer: the response id of the button pressed (GTK_RESPONSE_OK,
// _CANCEL, _YES or _NO), or GTK_RESPONSE_DELETE_EVENT for a box closed without
// one. `input` is what was typed in an input box, or the file chosen
// (GTK_RESPONSE_ACCEPT) in a file chooser.
struct BoxReply {
  int response = GTK_RESPONSE_OK;
  std::string input;
};

class BoxResponder {
 public:
  virtual ~BoxResponder() = default;
  virtual BoxReply Answer(const BoxRecord& box) = 0;
};

// Null puts the real dialogs back.
void SetBoxResponderForTesting(BoxResponder* responder);

// What Cancel in the general error report does: end the process at once,
// without saving. Tests put an observer in its place; null restores the default.
void SetKillHookForTesting(std::function<void()> hook);

// Plain box with one button.
void ShowMessage(GtkWindow* parent, const std::string& text);
void ShowInformation(GtkWindow* parent, const std::string& text);
void ShowError(GtkWindow* parent, const std::string& text);
// Yes/No question; true only when the answer is Yes.
bool Confirm(GtkWindow* parent, const std::string& text);
// Yes/No question whose safe answer is Yes (the default button): false only
// when the answer is No; a box closed without an answer counts as Yes.
bool ConfirmUnlessDeclined(GtkWindow* parent, const std::string& text);
// Yes/No question with its own title and the information icon; true only on Yes.
bool ConfirmInformation(GtkWindow* parent, const std::string& title, const std::string& text);
// A file chooser opening in `folder`, with "Cancelar" and `accept`; the
// file chosen, or nullopt.
std::optional<std::string> ChooseFileToOpen(GtkWindow* parent, const std::string& title,
                                            const std::string& accept, const std::string& folder);
// One-line field whose text is masked, for a password; nullopt unless the
// person confirms; nothing of it stays behind in the box.
std::optional<Secret> PasswordBox(GtkWindow* parent, const std::string& title,
                                  const std::string& prompt);
// One-line text field; nullopt unless the person confirms.
std::optional<std::string> InputBox(GtkWindow* parent, const std::string& title,
                                    const std::string& prompt);

// The text of the general error report for an error's message.
std::string ErrorReportText(const std::string& message);
// The general error report. Returns when the person chooses OK (the failed
// action is then abandoned); Cancel ends the program on the spot.
void ReportUncaughtError(GtkWindow* parent, const std::string& message) noexcept;

// Runs a signal handler's body so that no exception leaves it: whatever it
// throws goes to the general error report, and the handler then returns.
template <class Body>
void RunGuarded(GtkWindow* parent, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    ReportUncaughtError(parent, error.what());
  } catch (...) {
    ReportUncaughtError(parent, "Unknown error");
  }
}

}  // namespace pivra::ui
