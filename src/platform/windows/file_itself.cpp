/*
 * Opens a file by name and hands it out only when the handle proves to be that very file. The open
 * does not follow a reparse point, and every later check asks the handle, not the name, so a
 * change of the name in between cannot mislead it. The final paths of the file and of its sibling
 * are then compared. Any failed step gives nullopt.
 */
#include "platform/windows/file_itself.hpp"

#include <string_view>

namespace photocap::platform {
namespace {

// On success the call returns the length without the terminator, otherwise the size needed with
// it. A 300-character path returns 301 for the first buffer of 260, then 300, which fits.
std::optional<std::wstring> finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) return std::nullopt;
        const bool fitted = length < path.size();
        path.resize(length);
        if (fitted) return path;
    }
}

std::size_t lastSeparator(std::wstring_view path) {
    const auto separator = path.find_last_of(L"/\\");
    return separator == std::wstring_view::npos ? 0 : separator;
}

std::wstring_view folderOf(std::wstring_view path) { return path.substr(0, lastSeparator(path)); }
std::wstring_view nameOf(std::wstring_view path) { return path.substr(lastSeparator(path) + 1); }

// Names compare as the file systems of Windows compare them: without regard to case.
bool sameName(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The folder is compared with the sibling's final path, not with the text of `name`, whose folders
// may themselves be links.
bool reachedByItsOwnName(HANDLE handle, const std::wstring& name, HANDLE sibling) {
    const auto reached = finalPathOf(handle);
    const auto folder = finalPathOf(sibling);
    return reached && folder && sameName(folderOf(*reached), folderOf(*folder)) && sameName(nameOf(*reached), nameOf(name));
}

}  // namespace

std::optional<FileItself> openTheFileItself(const std::wstring& name, DWORD access, HANDLE sibling) {
    const HANDLE handle = ::CreateFileW(name.c_str(), access | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    // Owned from here on, so the early returns below close it.
    FileItself file{OwnedHandle(reinterpret_cast<std::intptr_t>(handle))};
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return std::nullopt;
    if (!reachedByItsOwnName(handle, name, sibling)) return std::nullopt;
    file.links = info.nNumberOfLinks;
    return file;
}

}  // namespace photocap::platform
