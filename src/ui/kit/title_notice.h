// A short notice in a window's title ("Usuario copiado"), gone after a few
// seconds: it tells without a box to close and hides nothing in the window.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace pivra::ui {

class TitleNotice {
 public:
  explicit TitleNotice(GtkWindow* window) : window_(window) {}
  ~TitleNotice();
  TitleNotice(const TitleNotice&) = delete;
  TitleNotice& operator=(const TitleNotice&) = delete;

  // The title reads "<title> — <text>" for three seconds; a new notice
  // replaces the one showing.
  void Show(const std::string& text);

 private:
  GtkWindow* window_;
  guint timer_ = 0;    // while a notice shows
  std::string plain_;  // the title without it
};

}  // namespace pivra::ui
