// How the desktop knows the program: the name that docks, taskbars and
// window switchers group its windows under, and its icon on every window.
#pragma once

namespace pivra::ui {

// Before gtk_init: the program and application name "Pivra", which the
// toolkit also gives every window as its WM_CLASS, matching pivra.desktop.
void NameProgram();

// After gtk_init: the program's icon, in every size it ships, becomes the
// icon of every window that does not set its own.
void UseProgramIcon();

}  // namespace pivra::ui
