// Pictures of the main window's buttons and menus and of the details window,
// drawn with cairo.
#pragma once

#include "ui/widgets.h"

namespace pivra::ui {

// Bottom bar of the main window.
PixbufPtr AddPicture();          // 24 x 24: a green plus
PixbufPtr PencilPicture();       // 24 x 24
PixbufPtr BroomPicture();        // 24 x 24
PixbufPtr ShredderPicture();     // 28 x 28: a paper going into a shredder
PixbufPtr MenuPicture();         // 24 x 24: three bars
PixbufPtr EyePicture(int size);  // an open eye: 28 for the main window, 64 for the details

// 16 x 16 pictures of the menu items.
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
};
PixbufPtr MenuItemPicture(MenuItemKind which);

}  // namespace pivra::ui
