// The program's own pictures, drawn with cairo (picture_canvas) when asked
// for, so that no image file has to travel with the program.
#pragma once

#include "ui/kit/widgets.h"

namespace pivra::ui {

// The login and about windows.
PixbufPtr LogoPicture();     // 64 x 64: a padlock on a blue tile
PixbufPtr NewUserPicture();  // 32 x 32: a person with a green plus
PixbufPtr UserPicture();     // 48 x 48: a person on a blue tile
PixbufPtr EnterPicture();    // 16 x 16: a white arrow on a green disc

// Shared by several windows.
PixbufPtr ClosePicture();        // 16 x 16: a white cross on a red disc
PixbufPtr EyePicture(int size);  // an open eye: 18 beside a password field, 28 on the
                                 // main window's bar, 64 in the details window
PixbufPtr FloppyPicture();       // 32 x 32: a blue floppy disk (the list was saved)
inline constexpr int kFieldEyeSize = 18;
PixbufPtr DiePicture();  // 18 x 18: a white die, beside a password field (the generator)

// Bottom bar of the main window.
PixbufPtr AddPicture();       // 24 x 24: a green plus
PixbufPtr PencilPicture();    // 24 x 24
PixbufPtr BroomPicture();     // 24 x 24
PixbufPtr ShredderPicture();  // 28 x 28: a paper going into a shredder
PixbufPtr MenuPicture();      // 24 x 24: three bars

// 16 x 16 pictures of the main window's menu items.
enum class MenuItemKind {
  kNewItem,
  kComments,
  kCalendar,
  kWebLogin,
  kWeb,
  kEdit,
  kCancel,
  kSelectAll,
  kSelectNone,
  kOptions,
  kBackup,
  kAbout,
  kReport,
  kModernCipher,
  kSecurity,
  kFiles,
  kMerge,
};
PixbufPtr MenuItemPicture(MenuItemKind which);

}  // namespace pivra::ui
