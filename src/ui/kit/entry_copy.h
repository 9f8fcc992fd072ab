// Copying in one step from an entry: "Copiar usuario", "Copiar contraseña",
// "Copiar e-mail", "Abrir WEB y copiar contraseña", the same in the main
// list and in the details window. A password goes through the secret
// clipboard; each copy is confirmed in the window's title.
#pragma once

#include <gtk/gtk.h>

#include <array>

#include "ui/kit/title_notice.h"
#include "vault/entry.h"

namespace pivra::ui {

enum class CopyCommand { kUserName, kPassword, kEmail, kWebAndPassword };

inline constexpr std::array<CopyCommand, 4> kCopyCommands = {
    CopyCommand::kUserName, CopyCommand::kPassword, CopyCommand::kEmail,
    CopyCommand::kWebAndPassword};

const char* CopyCommandCaption(CopyCommand command);

// Runs `command` on `entry` and says so through `notice`.
void RunCopyCommand(CopyCommand command, const TData& entry, TitleNotice& notice);

}  // namespace pivra::ui
