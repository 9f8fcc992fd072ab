/*
 * Builds a strength meter from a drawing area and a label, with its state stored on the bar as
 * object data and freed with it. Each "changed" from the password field, or from any source added
 * by AlsoFollow, reruns Estimate after the default handlers. Estimate reads the field, scores it
 * against the user words, and sets the word, its colour and the accessible texts. It also stores
 * the step and queues a redraw; the expose handler then fills the segments up to that step.
 * ShownStrengthStep reads the stored step back.
 */
#include "ui/kit/strength_meter.h"

#include <cstdint>
#include <string_view>

#include "passwords/password_strength.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/picture_canvas.h"
#include "ui/kit/widgets.h"

namespace pivra::ui {
namespace {

constexpr const char* kStateKey = "pivra-strength-meter";
constexpr int kWordPixels = 11;
constexpr int kSegmentGap = 2;
constexpr std::uint32_t kEmptySegment = 0xD0D0D0;
// Red to green, one colour per step; the words take darker shades, to be
// read on the dialogs' light backgrounds.
constexpr std::uint32_t kStepColours[kStrengthSteps] = {0xD32F2F, 0xF57C00, 0xF9A825, 0x7CB342,
                                                        0x2E7D32};
constexpr std::uint32_t kWordColours[kStrengthSteps] = {0xB71C1C, 0xBF5A00, 0x8D6E00, 0x4E7A1E,
                                                        0x1B5E20};

struct MeterState {
  GtkWidget* entry;
  GtkWidget* bar;
  GtkWidget* word;
  UserWordsSource user_words;
  // -1 stands for an empty password; the bar is then all grey and ShownStrengthStep reports -1.
  int step = -1;
};

MeterState* StateOf(GtkWidget* bar) {
  return static_cast<MeterState*>(g_object_get_data(G_OBJECT(bar), kStateKey));
}

void Estimate(MeterState& state) {
  // The field's own buffer, read in place: no copy of the password here.
  const std::string_view password = gtk_entry_get_text(GTK_ENTRY(state.entry));
  const char* word = "";
  // Reset first, so that an emptied field returns the bar to grey rather than keeping the last
  // step.
  state.step = -1;
  if (!password.empty()) {
    // The words are fetched afresh on every estimate, so edits to the service or user fields count
    // at once. Without a source the list is empty.
    const std::vector<std::string> words =
        state.user_words ? state.user_words() : std::vector<std::string>{};
    const StrengthStep step = StepOf(EstimateGuessesLog10(password, words));
    state.step = static_cast<int>(step);
    word = StepWord(step);
  }
  gtk_label_set_text(GTK_LABEL(state.word), word);
  const std::string description =
      *word != '\0' ? std::string("Fortaleza: ") + word : std::string("Sin contraseña");
  for (GtkWidget* widget : {state.bar, state.word}) {
    atk_object_set_description(gtk_widget_get_accessible(widget), description.c_str());
  }
  SetAccessibleName(state.word, *word != '\0' ? word : "Sin contraseña");
  // The colour changes only when there is a step. With an empty field the label is blank, so the
  // colour it keeps does not show.
  if (state.step >= 0) SetForeground(state.word, ColorFromRgb(kWordColours[state.step]));
  gtk_widget_queue_draw(state.bar);
}

void OnChanged(gpointer, gpointer bar) {
  MeterState* state = StateOf(GTK_WIDGET(bar));
  // Without state on the bar there is nothing to update.
  if (state == nullptr) return;
  GtkWidget* top = gtk_widget_get_toplevel(state->bar);
  // RunGuarded gets the window only when the bar already sits inside one, and null otherwise.
  RunGuarded(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, [state] { Estimate(*state); });
}

gboolean OnExpose(GtkWidget* bar, GdkEventExpose*, gpointer) {
  const MeterState* state = StateOf(bar);
  if (state == nullptr) return FALSE;
  GtkAllocation area;
  gtk_widget_get_allocation(bar, &area);
  cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(bar));
  // Five segments share the width left after four gaps. For example, a width of 104 gives (104 -
  // 8) / 5 = 19.2 pixels each.
  const double segment = (area.width - kSegmentGap * (kStrengthSteps - 1)) / double{kStrengthSteps};
  for (int i = 0; i < kStrengthSteps; ++i) {
    // Every lit segment takes the colour of the current step, not its own: at step 1 segments 0
    // and 1 are both painted with kStepColours[1].
    SetSourceRgb(cr, i <= state->step ? kStepColours[state->step] : kEmptySegment);
    // A drawing area has its own window: it draws from its own corner.
    cairo_rectangle(cr, i * (segment + kSegmentGap), 0, segment, area.height);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // FALSE leaves the event open to any other handler.
  return FALSE;
}

}  // namespace

StrengthMeter NewStrengthMeter(GtkWidget* password_entry, UserWordsSource user_words) {
  StrengthMeter meter{gtk_drawing_area_new(), gtk_label_new("")};
  SetFontPixels(meter.word, kWordPixels, /*bold=*/true);
  gtk_misc_set_alignment(GTK_MISC(meter.word), 0.0f, 0.5f);
  SetAccessibleName(meter.bar, "Fortaleza de la contraseña");
  // The bar owns this state through the destroy notify passed below; nothing else frees it.
  auto* state = new MeterState{password_entry, meter.bar, meter.word, std::move(user_words)};
  g_object_set_data_full(G_OBJECT(meter.bar), kStateKey, state,
                         [](gpointer doomed) { delete static_cast<MeterState*>(doomed); });
  g_signal_connect(meter.bar, "expose-event", G_CALLBACK(OnExpose), nullptr);
  // Disconnected by itself when the bar goes.
  g_signal_connect_object(password_entry, "changed", G_CALLBACK(OnChanged), meter.bar,
                          G_CONNECT_AFTER);
  // This first estimate makes the meter match any text already in the field, before any "changed"
  // arrives.
  Estimate(*state);
  return meter;
}

void AlsoFollow(const StrengthMeter& meter, gpointer source) {
  // The bar is the connection's object, so this extra source also stops calling OnChanged once the
  // bar is destroyed.
  g_signal_connect_object(source, "changed", G_CALLBACK(OnChanged), meter.bar, G_CONNECT_AFTER);
}

int ShownStrengthStep(GtkWidget* bar) {
  const MeterState* state = StateOf(bar);
  // -1 is also returned for a widget that carries no meter state.
  return state != nullptr ? state->step : -1;
}

}  // namespace pivra::ui
