#include "ui/kit/secret_clipboard.h"

#include <cstring>

#include "common/secret.h"
#include "ui/kit/message_boxes.h"

namespace pivra::ui {
namespace {

constexpr guint kClearDelayMs = 30000;
constexpr guint kTextInfo = 0;
constexpr guint kHintInfo = 1;
constexpr char kHintTarget[] = "x-kde-passwordManagerHint";
constexpr char kHintValue[] = "secret";
constexpr char kPrimaryCheckPending[] = "pivra-primary-check-pending";

// The secret the clipboard offers while Pivra holds it. Each copy has its
// own generation, handed to GTK as the callbacks' data, so that callbacks
// meant for an older copy (GTK calls the old clear callback while a new copy
// replaces it) leave the current one alone.
struct CopiedSecret {
  Secret text;
  bool held = false;
  guint timer = 0;
  guintptr generation = 0;
};
CopiedSecret copied;
guint clear_delay_ms = kClearDelayMs;
int clear_seconds = static_cast<int>(kClearDelayMs / 1000);  // what the user chose

GtkClipboard* Clipboard() {
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// The token is only compared, never followed.
gpointer CurrentToken() {
  return reinterpret_cast<gpointer>(copied.generation);  // NOLINT(performance-no-int-to-ptr)
}

bool IsCurrent(gpointer token) {
  return reinterpret_cast<guintptr>(token) == copied.generation;
}

// Wipes the secret and stops its timer; from here on the callbacks of that
// copy find nothing to offer.
void Forget() noexcept {
  if (copied.timer != 0) g_source_remove(copied.timer);
  copied.timer = 0;
  copied.text.clear();
  copied.held = false;
  ++copied.generation;
}

void OfferSecret(GtkClipboard*, GtkSelectionData* data, guint info, gpointer token) {
  RunGuarded(nullptr, [&] {
    if (!copied.held || !IsCurrent(token)) return;
    if (info == kHintInfo) {
      gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                             reinterpret_cast<const guchar*>(kHintValue), sizeof kHintValue - 1);
      return;
    }
    const std::string_view text = copied.text.view();
    gtk_selection_data_set_text(data, text.data(), static_cast<gint>(text.size()));
  });
}

// The clipboard no longer holds this copy: replaced, taken by another
// program, or cleared.
void ReleaseSecret(GtkClipboard*, gpointer token) {
  RunGuarded(nullptr, [token] {
    if (IsCurrent(token)) Forget();
  });
}

gboolean ClearWhenDue(gpointer) {
  copied.timer = 0;  // this source ends with this call
  RunGuarded(nullptr, [] { ClearCopiedSecret(); });
  return G_SOURCE_REMOVE;
}

bool TakeClipboard() {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, kTextInfo);
  gtk_target_list_add(list, gdk_atom_intern_static_string(kHintTarget), 0, kHintInfo);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  const bool taken = gtk_clipboard_set_with_data(Clipboard(), targets, static_cast<guint>(count),
                                                 OfferSecret, ReleaseSecret, CurrentToken());
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  return taken;
}

GtkWindow* WindowOf(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// A copy of a field's text in GTK's memory, wiped before it is freed.
class WipedChars {
 public:
  explicit WipedChars(gchar* chars) : chars_(chars) {}
  WipedChars(const WipedChars&) = delete;
  WipedChars& operator=(const WipedChars&) = delete;
  ~WipedChars() {
    if (chars_ != nullptr) Wipe(chars_, std::strlen(chars_));
    g_free(chars_);
  }
  std::string_view view() const { return chars_ != nullptr ? chars_ : ""; }

 private:
  gchar* chars_;
};

bool CopyShownSelection(GtkEntry* entry) {
  gint start = 0;
  gint end = 0;
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end)) return false;
  const WipedChars selected(gtk_editable_get_chars(GTK_EDITABLE(entry), start, end));
  return CopySecret(selected.view());
}

// Ctrl+C and the context menu's Copy. A masked field is left to GTK, which
// refuses to copy it.
void OnCopyClipboard(GtkEntry* entry, gpointer) {
  if (!gtk_entry_get_visibility(entry)) return;
  g_signal_stop_emission_by_name(entry, "copy-clipboard");
  RunGuarded(WindowOf(GTK_WIDGET(entry)), [entry] { CopyShownSelection(entry); });
}

// Ctrl+X: as GTK's own cut, but the text goes out as a secret, and nothing is
// deleted unless it was copied.
void OnCutClipboard(GtkEntry* entry, gpointer) {
  if (!gtk_entry_get_visibility(entry)) return;
  g_signal_stop_emission_by_name(entry, "cut-clipboard");
  RunGuarded(WindowOf(GTK_WIDGET(entry)), [entry] {
    if (!CopyShownSelection(entry)) return;
    if (gtk_editable_get_editable(GTK_EDITABLE(entry))) {
      gtk_editable_delete_selection(GTK_EDITABLE(entry));
    } else {
      gtk_widget_error_bell(GTK_WIDGET(entry));
    }
  });
}

void OfferNothing(GtkClipboard*, GtkSelectionData*, guint, gpointer) {}
void KeepSelection(GtkClipboard*, gpointer) {}

// A field that selects text takes PRIMARY and offers the selection, read
// when asked: a masked field's selection turns into the password as soon as
// the eye is pressed. So a password field gives PRIMARY up at once. Setting
// the clipboard again with the same owner swaps GTK's callbacks for these
// without calling the field's own, so clearing then leaves the selection in
// place for Ctrl+C.
void GivePrimaryUp(GtkWidget* entry) {
  GtkClipboard* primary = gtk_clipboard_get(GDK_SELECTION_PRIMARY);
  if (gtk_clipboard_get_owner(primary) != G_OBJECT(entry)) return;
  static const GtkTargetEntry kNoTarget[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0}};
  if (gtk_clipboard_set_with_owner(primary, kNoTarget, 1, OfferNothing, KeepSelection,
                                   G_OBJECT(entry))) {
    gtk_clipboard_clear(primary);
  }
}

gboolean GivePrimaryUpWhenIdle(gpointer entry) {
  g_object_set_data(G_OBJECT(entry), kPrimaryCheckPending, nullptr);
  RunGuarded(nullptr, [entry] { GivePrimaryUp(GTK_WIDGET(entry)); });
  return G_SOURCE_REMOVE;
}

// The field takes PRIMARY only after its selection has changed and the
// change has been announced, so the check runs just after: before any other
// event, a request for the selection included, is handled.
void SchedulePrimaryCheck(GObject* entry) {
  if (g_object_get_data(entry, kPrimaryCheckPending) != nullptr) return;
  g_object_set_data(entry, kPrimaryCheckPending, GINT_TO_POINTER(1));
  g_idle_add_full(G_PRIORITY_HIGH, GivePrimaryUpWhenIdle, g_object_ref(entry), g_object_unref);
}

void OnSelectionMoved(GObject* entry, GParamSpec*, gpointer) {
  RunGuarded(nullptr, [entry] { SchedulePrimaryCheck(entry); });
}

void OnRealized(GtkWidget* entry, gpointer) {
  RunGuarded(nullptr, [entry] { SchedulePrimaryCheck(G_OBJECT(entry)); });
}

}  // namespace

bool CopySecret(std::string_view text) {
  Forget();  // a copy made earlier is wiped now, whatever becomes of this one
  copied.text.assign(text);
  if (!TakeClipboard()) {
    Forget();
    return false;
  }
  copied.held = true;
  copied.timer = g_timeout_add(clear_delay_ms, ClearWhenDue, nullptr);
  return true;
}

void WirePasswordEntry(GtkWidget* entry) {
  g_signal_connect(entry, "copy-clipboard", G_CALLBACK(OnCopyClipboard), nullptr);
  g_signal_connect(entry, "cut-clipboard", G_CALLBACK(OnCutClipboard), nullptr);
  g_signal_connect(entry, "notify::cursor-position", G_CALLBACK(OnSelectionMoved), nullptr);
  g_signal_connect(entry, "notify::selection-bound", G_CALLBACK(OnSelectionMoved), nullptr);
  g_signal_connect_after(entry, "realize", G_CALLBACK(OnRealized), nullptr);
}

bool HoldsCopiedSecret() {
  return copied.held;
}

void ClearCopiedSecret() {
  if (!copied.held) return;
  GdkDisplay* display = gdk_display_get_default();
  // GTK may not have heard yet that another program took the clipboard: ask
  // the X server. A window of ours holding it can only be GTK's clipboard
  // window with this copy, since any other copy would have replaced it.
  if (gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD) == nullptr) {
    Forget();
    return;
  }
  gtk_clipboard_clear(Clipboard());  // ReleaseSecret forgets the copy
  Forget();
  gdk_display_flush(display);
}

void SetSecretClearSeconds(int seconds) {
  clear_seconds = seconds > 0 ? seconds : static_cast<int>(kClearDelayMs / 1000);
  clear_delay_ms = static_cast<guint>(clear_seconds) * 1000;
}

int SecretClearSeconds() {
  return clear_seconds;
}

void SetSecretClearDelayForTesting(guint milliseconds) {
  clear_delay_ms = milliseconds != 0 ? milliseconds : kClearDelayMs;
}

}  // namespace pivra::ui
