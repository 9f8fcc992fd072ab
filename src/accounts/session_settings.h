// A user's choices about when an open session locks itself, kept in
// preferencias.ini in the user's folder, section `bloqueo`:
//   minutes_idle=10        lock after this many minutes without input; 0 never
//   on_screen_lock=1       lock when the screen saver or the desktop's lock starts
//   on_suspend=1           lock before the computer sleeps
//   on_minimize=0          lock when the main window is minimized
//   clipboard_seconds=30   a copied password is cleared after this many seconds
// A file of its own, apart from data.ini: a damaged preference can cost the
// user a default value, never the check of the password.
#pragma once

#include <string>

#include "accounts/paths.h"

namespace pivra {

inline constexpr int kMinutesIdleMax = 24 * 60;
inline constexpr int kClipboardSecondsMin = 5;
inline constexpr int kClipboardSecondsMax = 600;

struct SessionSettings {
  int minutes_idle = 10;  // 0 to kMinutesIdleMax
  bool on_screen_lock = true;
  bool on_suspend = true;
  bool on_minimize = false;
  int clipboard_seconds = 30;  // kClipboardSecondsMin to kClipboardSecondsMax

  friend bool operator==(const SessionSettings&, const SessionSettings&) = default;
};

struct LoadedSessionSettings {
  SessionSettings settings;
  // Empty, or the words that tell the user some preference could not be
  // used and its default stands in for it.
  std::string notice;
};

// The user's settings. A missing file gives the defaults and no notice.
// A file that cannot be read, is larger than 64 KiB or holds none of the
// keys gives the defaults; a value that is not one of its allowed ones gives
// that value's default; either way with a notice. Throws only std::bad_alloc.
LoadedSessionSettings LoadSessionSettings(const Paths& paths, const std::string& user);

// Writes the section into the user's file, whose other sections stay as they
// were (mode 0600, whatever the old one had). The user's folder must exist:
// it is not made here. Throws fileio::FileError, and
// std::invalid_argument for a value outside its range.
void SaveSessionSettings(const Paths& paths, const std::string& user,
                         const SessionSettings& settings);

}  // namespace pivra
