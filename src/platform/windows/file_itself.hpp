#pragma once
// The file an output name holds itself, never one the name leads to: a link of Windows' own (a
// reparse point) opens as itself and is turned down, and so is a file reached through a link the
// file system below follows without a word (wine's view of a Unix symbolic link), which shows
// another name or folder than the one asked for.

#include <optional>
#include <string>
#include <windows.h>

#include "platform/files.hpp"

namespace photocap::platform {

struct FileItself {
    OwnedHandle handle;
    DWORD links = 0;
};

// Opens `name` (a full path) with `access`, sharing everything with others, when it is a regular
// file of its own in the folder that `sibling`, a file of that folder opened by its own name,
// lies in; nullopt when it is anything else or does not open.
std::optional<FileItself> openTheFileItself(const std::wstring& name, DWORD access, HANDLE sibling);

}  // namespace photocap::platform
