// Copies of a user's vault that sync tools leave beside it when two
// computers changed it at once, and the conflict copies that earlier
// versions of this program kept:
//   Syncthing           vst.sync-conflict-20261214-162146-OKQLSGV.datc
//   Nextcloud, Dropbox  vst (conflicted copy 2026-12-14 162146).datx,
//                       vst (Ana's conflicted copy 2026-12-14).datc
//   this program        vst.datc.conflicto-20261214-162146
#pragma once

#include <string>
#include <vector>

namespace pivra {

// True for a file name of one of those shapes.
bool IsConflictCopyName(const std::string& name);

// True when a conflict copy's name says it holds the classic form (.datc).
bool IsClassicConflictCopyName(const std::string& name);

// The conflict copies in `folder`, as paths, in name order.
std::vector<std::string> ConflictCopiesIn(const std::string& folder);

}  // namespace pivra
