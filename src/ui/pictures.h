// The program's own pictures, drawn with cairo when asked for, so that no
// image file has to travel with the program.
#pragma once

#include "ui/widgets.h"

namespace pivra::ui {

PixbufPtr LogoPicture();     // 64 x 64: a padlock on a blue tile
PixbufPtr NewUserPicture();  // 32 x 32: a person with a green plus
PixbufPtr EnterPicture();    // 16 x 16: a green arrow
PixbufPtr ClosePicture();    // 16 x 16: a red cross
PixbufPtr UserPicture();     // 48 x 48: a person on a blue tile

}  // namespace pivra::ui
