#include "platform/windows/replacing_move.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace photocap::platform {
namespace {

constexpr DWORD firstWaitMs = 10;
constexpr DWORD retryBudgetMs = 1000;

// FILE_RENAME_INFO as newer headers declare it, where FileRenameInfoEx reads flags in place of
// ReplaceIfExists; the headers this builds with have neither the flags nor the class.
struct RenameInformation {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD nameBytes;
    WCHAR name[1];
};
static_assert(offsetof(RenameInformation, name) == offsetof(FILE_RENAME_INFO, FileName));
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD renameReplacesExisting = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD renamePosixSemantics = 0x2;    // FILE_RENAME_FLAG_POSIX_SEMANTICS

// What a file system that lacks a class of the call answers (FAT, exFAT, network shares).
bool unsupported(DWORD code) {
    return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
}

// ERROR_SUCCESS or the refusal's code. With plain renames, a flags value of 1 reads as
// ReplaceIfExists = TRUE.
DWORD renameWith(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(WCHAR);
    const std::size_t bytes = offsetof(RenameInformation, name) + nameBytes + sizeof(WCHAR);
    std::vector<std::uint64_t> storage((bytes + 7) / 8);  // zeroed: no root folder, a closing NUL
    auto* information = reinterpret_cast<RenameInformation*>(storage.data());
    information->flags = flags;
    information->nameBytes = static_cast<DWORD>(nameBytes);
    std::memcpy(information->name, target.data(), nameBytes);
    if (::SetFileInformationByHandle(file, kind, information, static_cast<DWORD>(bytes))) return ERROR_SUCCESS;
    return ::GetLastError();
}

}  // namespace

bool heldElsewhere(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

DWORD retryWhileHeld(DWORD firstTry, const std::function<DWORD()>& tryAgain) {
    DWORD result = firstTry;
    DWORD waited = 0;
    for (DWORD wait = firstWaitMs; heldElsewhere(result) && waited < retryBudgetMs; wait *= 2) {
        const DWORD now = std::min(wait, retryBudgetMs - waited);
        ::Sleep(now);
        waited += now;
        result = tryAgain();
    }
    return result;
}

std::optional<DWORD> renameByHandle(HANDLE file, const std::wstring& target) {
    const DWORD posix = renameWith(file, fileRenameInfoEx, renameReplacesExisting | renamePosixSemantics, target);
    if (!unsupported(posix)) return posix;
    const DWORD plain = renameWith(file, FileRenameInfo, renameReplacesExisting, target);
    if (!unsupported(plain)) return plain;
    return std::nullopt;
}

}  // namespace photocap::platform
