// The strength of a password as it is typed: a thin bar of five steps and,
// apart from it, the step's word. It only informs; nothing is refused for
// being weak.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace pivra::ui {

// The words of the entry being edited (service, user name, e-mail), read
// again at each estimate.
using UserWordsSource = std::function<std::vector<std::string>()>;

struct StrengthMeter {
  GtkWidget* bar;   // a drawing area, about 4 pixels high
  GtkWidget* word;  // a small label
};

// A meter that follows every change of `password_entry`. Its state lives
// with `bar` and goes with it.
StrengthMeter NewStrengthMeter(GtkWidget* password_entry, UserWordsSource user_words = {});

// Makes the meter estimate again when `source` (a field, or a list's
// selection) emits "changed": what it holds is among the user words.
void AlsoFollow(const StrengthMeter& meter, gpointer source);

// The step the bar shows: 0 ("Muy débil") to 4 ("Muy fuerte"), or -1 while
// the password is empty.
int ShownStrengthStep(GtkWidget* bar);

}  // namespace pivra::ui
