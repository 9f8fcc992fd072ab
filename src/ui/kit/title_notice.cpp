/*
 * Appends a notice to a window's title and restores the saved plain title when a three-second
 * timeout fires.
 */
#include "ui/kit/title_notice.h"

namespace pivra::ui {
namespace {

constexpr guint kNoticeMs = 3000;

}  // namespace

TitleNotice::~TitleNotice() {
  // Removes a pending timeout, so it never calls into a destroyed notice.
  if (timer_ != 0) g_source_remove(timer_);
}

void TitleNotice::Show(const std::string& text) {
  // Only a first notice saves the title, because during a notice the title already carries a
  // suffix.
  if (timer_ == 0) {
    const gchar* title = gtk_window_get_title(window_);
    plain_ = title != nullptr ? title : "";
  } else {
    g_source_remove(timer_);
  }
  const std::string shown = plain_ + " — " + text;
  gtk_window_set_title(window_, shown.c_str());
  timer_ = g_timeout_add(
      kNoticeMs,
      [](gpointer self) -> gboolean {
        auto* notice = static_cast<TitleNotice*>(self);
        notice->timer_ = 0;
        gtk_window_set_title(notice->window_, notice->plain_.c_str());
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace pivra::ui
