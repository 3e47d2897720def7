#include "platform/files.hpp"

#include <algorithm>
#include <optional>
#include <windows.h>

#include "platform/system_text.hpp"
#include "platform/temporary_name.hpp"
#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

HANDLE nativeOf(const OwnedHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

std::unexpected<Error> failWith(std::string_view operation, const std::string& path, DWORD code) {
    return fail(pathErrorText(operation, path, systemErrorText(static_cast<int>(code))));
}

// What the handle is when it is no file to read, worded like "is a directory". A named pipe or a
// console could block a read, or never end one.
std::optional<std::string_view> specialKind(HANDLE handle) {
    switch (::GetFileType(handle)) {
        case FILE_TYPE_PIPE: return "is a named pipe";
        case FILE_TYPE_CHAR: return "is a character device";
        default: return std::nullopt;
    }
}

std::string folderOf(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// What create-always refused for the path's own file, asked without changing it: a folder, a
// read-only, hidden or system file (create-always with normal attributes refuses those, and an
// administrator's open for writing would not), or a file this process may not write (denied, open
// elsewhere without sharing), which an open for writing without truncation tells. A link of Windows' own is replaced, never opened.
std::optional<Error> refusalOfTheExisting(const std::string& path, const std::wstring& name) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;  // nothing there, or no folder: the temporary tells
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(pathErrorText("open", path, "is a directory")).error();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::nullopt;
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        return failWith("open", path, ERROR_ACCESS_DENIED).error();
    }
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return std::nullopt;
        return failWith("open", path, code).error();
    }
    ::CloseHandle(handle);
    return std::nullopt;
}

// Whether the system deletes the file when its last handle closes.
bool markForDeletion(HANDLE handle, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// A failure to release is of no consequence to the run.
void OwnedHandle::close() {
    if (handle_ != none) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Others may read and write the photo while it is open, as Windows programs usually allow, and
// rename or delete it, as replacing an output name that is a hard link to the photo needs.
Result<InputFile> InputFile::open(std::string path) {
    const std::wstring name = toUtf16(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failWith("open", path, ::GetLastError());
    InputFile file(reinterpret_cast<std::intptr_t>(handle), std::move(path));
    if (const auto kind = specialKind(handle)) return fail(pathErrorText("open", file.path_, *kind));
    return file;
}

Result<std::size_t> InputFile::readSome(std::span<std::uint8_t> buffer) {
    // One call reads at most 4 GiB - 1; the caller asks again for the rest.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(nativeOf(handle_), buffer.data(), wanted, &got, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};
        return failWith("read", path_, code);
    }
    return std::size_t{got};
}

std::size_t InputFile::sizeHint() const {
    LARGE_INTEGER size{};
    if (::GetFileType(nativeOf(handle_)) == FILE_TYPE_DISK && ::GetFileSizeEx(nativeOf(handle_), &size) &&
        size.QuadPart > 0) {
        return static_cast<std::size_t>(size.QuadPart);
    }
    return 0;
}

// The temporary is marked for deletion from the start, so that however the process ends before
// commit(), killed included, the system removes it with the handle.
Result<OutputFile> OutputFile::create(std::string path) {
    const std::wstring name = toUtf16(path);
    if (auto refused = refusalOfTheExisting(path, name)) return std::unexpected(std::move(*refused));
    const std::string folder = folderOf(path);
    for (int attempt = 0;; ++attempt) {
        std::string temporary = freshTemporaryName(folder);
        const HANDLE handle = ::CreateFileW(toUtf16(temporary).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_FILE_EXISTS && attempt + 1 < temporaryNameAttempts) continue;
            return failWith("open", path, code);
        }
        OutputFile file(reinterpret_cast<std::intptr_t>(handle), std::move(path), std::move(temporary));
        if (!markForDeletion(handle, true)) return failWith("open", file.path_, ::GetLastError());
        return file;
    }
}

// The folder check: the temporary cannot be made where no folder is, which CreateFileW tells as
// "path not found". Windows lets a read-only folder take new files, so that bit is not asked.
Result<> OutputFile::checkCreate(const std::string& path) {
    if (auto refused = refusalOfTheExisting(path, toUtf16(path))) return std::unexpected(std::move(*refused));
    const std::string folder = folderOf(path);
    const DWORD attributes = ::GetFileAttributesW(toUtf16(folder.empty() ? "." : folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return failWith("open", path, ERROR_PATH_NOT_FOUND);
    }
    return {};
}

Result<> OutputFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(nativeOf(handle_), bytes.data(), wanted, &written, nullptr)) {
            return failWith("write", path_, ::GetLastError());
        }
        if (written == 0) return failWith("write", path_, ERROR_WRITE_FAULT);
        bytes = bytes.subspan(written);
    }
    return {};
}

bool commitReplacesOpenFiles() { return false; }

// The mark is taken off, the handle closed (a rename needs the file closed to run on every
// Windows file system), and the file moved over the path, replacing a file or a link there.
Result<> OutputFile::commit() {
    if (!markForDeletion(nativeOf(handle_), false)) return failWith("rename", path_, ::GetLastError());
    if (!::CloseHandle(reinterpret_cast<HANDLE>(handle_.release()))) {
        const DWORD code = ::GetLastError();
        discard();
        return failWith("write", path_, code);
    }
    if (!::MoveFileExW(toUtf16(temporary_).c_str(), toUtf16(path_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD code = ::GetLastError();
        discard();
        return failWith("rename", path_, code);
    }
    temporary_.clear();
    return {};
}

// Closing the handle of a file still marked removes it; one whose mark is off goes by name.
void OutputFile::discard() {
    if (temporary_.empty()) return;
    const bool marked = handle_.get() != OwnedHandle::none;
    handle_ = OwnedHandle();
    if (!marked) ::DeleteFileW(toUtf16(temporary_).c_str());
    temporary_.clear();
}

}  // namespace photocap::platform
