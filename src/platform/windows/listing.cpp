/*
 * Lists one folder by running a find search to its end, turning each name into UTF-8 with a flag
 * that tells whether it counts as a folder. Entries come in the order the system gives them,
 * unsorted.
 */
#include "platform/listing.hpp"

#include <windows.h>

#include "platform/system_text.hpp"
#include "platform/windows/folder_entry.hpp"
#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

// Ends the search on every way out of listFolder. It is made only after the check for
// INVALID_HANDLE_VALUE, and is not copyable because two owners would close one handle twice.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() { ::FindClose(handle_); }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

Result<std::vector<ListingEntry>> listFolder(const std::string& path) {
    // The star goes straight after the path, so a folder's path must end with a separator: "a\"
    // searches "a\*", while "a" would match names that begin with a.
    const std::wstring pattern = toUtf16(path + "*");
    WIN32_FIND_DATAW entry{};
    const HANDLE first = ::FindFirstFileW(pattern.c_str(), &entry);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // Only a drive's root can hold no entry at all, not even "." and "..".
        if (code == ERROR_FILE_NOT_FOUND) return std::vector<ListingEntry>{};
        return fail(pathErrorText("open", path, systemErrorText(static_cast<int>(code))));
    }
    const FindHandle folder(first);

    std::vector<ListingEntry> entries;
    for (;;) {
        const std::wstring_view name = entry.cFileName;
        // The find data holds a reparse point's tag in dwReserved0.
        if (name != L"." && name != L"..") {
            entries.push_back({toUtf8(name), isFolderEntry(entry.dwFileAttributes, entry.dwReserved0)});
        }
        if (!::FindNextFileW(folder.get(), &entry)) {
            // The end of the listing also arrives as a failed call, and only its code tells it
            // from a real error, which drops the entries gathered so far.
            const DWORD code = ::GetLastError();
            if (code == ERROR_NO_MORE_FILES) return entries;
            return fail(pathErrorText("FindNextFile", path, systemErrorText(static_cast<int>(code))));
        }
    }
}

}  // namespace photocap::platform
