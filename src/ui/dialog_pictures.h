// Pictures of the entry and options dialogs, drawn with cairo like the rest
// of the program's pictures.
#pragma once

#include "ui/widgets.h"

namespace pivra::ui {

PixbufPtr FloppyPicture();  // 32 x 32: a blue floppy disk (the list was saved)
PixbufPtr EyePicture();     // 18 x 18: an eye (show the password)

}  // namespace pivra::ui
