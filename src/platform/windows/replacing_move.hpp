#pragma once
// Putting a complete output over its name. Other programs hold new files open for a moment as a
// matter of course (a virus scan on close, a sync client, the search indexer, a viewer), and
// Windows refuses to replace a file so held; such a refusal is met with a short wait and a retry.

#include <functional>
#include <optional>
#include <string>
#include <windows.h>

namespace photocap::platform {

// Whether a refusal may come from another program's handle on the file, which it lets go in time.
bool heldElsewhere(DWORD code);

// Waits 10, 20, 40 ... ms, about a second in all, and tries again while the last try was refused
// by heldElsewhere(); the code of the last try (ERROR_SUCCESS once one succeeds).
DWORD retryWhileHeld(DWORD firstTry, const std::function<DWORD()>& tryAgain);

// Renames the open file `file` over `target` (a full path) by its handle, replacing a file or a
// link there: with POSIX semantics where the file system has them, so that a file others hold
// open, sharing its deletion, is replaced too, and else as a plain replacing rename. ERROR_SUCCESS
// or the refusal's code; nullopt when the file system renames no open file by its handle.
std::optional<DWORD> renameByHandle(HANDLE file, const std::wstring& target);

}  // namespace photocap::platform
