// The about window: the program's name, version and a short description.
#pragma once

#include "ui/kit/form.h"

namespace pivra {

// Created afresh with `owner` (the main window) as owner and shown modally.
void ShowAboutWindow(TForm& owner);

}  // namespace pivra
