// The shared set of 31 service icons (24 x 24, with alpha): icon k is the
// catalogue row at position k, icon 30 a site typed by the user. The main
// list and the add-entry dialog draw from this one set.
#pragma once

#include <gtk/gtk.h>

namespace pivra::ui {

inline constexpr int kServiceIconSize = 24;
inline constexpr int kServiceIconCount = 31;

// The icon for `index`, owned by the set (do not unref); null for an index
// outside 0..30, which a damaged vault may hold.
GdkPixbuf* ServiceIcon(int index);

}  // namespace pivra::ui
