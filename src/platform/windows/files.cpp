#include "platform/files.hpp"

#include <algorithm>
#include <optional>
#include <windows.h>

#include "platform/system_text.hpp"
#include "platform/temporary_name.hpp"
#include "platform/windows/in_place_copy.hpp"
#include "platform/windows/kept_properties.hpp"
#include "platform/windows/replacing_move.hpp"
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

std::wstring fullPathOf(const std::string& path) {
    const std::wstring name = toUtf16(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return name;  // the calls that take it say what is wrong with it
        const bool fitted = length < full.size();
        full.resize(length);
        if (fitted) return full;
    }
}

// The mark is off only while the rename runs, so that a run ended while it waits for another
// program to let go of the old file still leaves no temporary.
std::optional<DWORD> renameUnmarked(HANDLE temporary, const std::wstring& target) {
    if (!markForDeletion(temporary, false)) return ::GetLastError();
    const auto renamed = renameByHandle(temporary, target);
    if (renamed != ERROR_SUCCESS) markForDeletion(temporary, true);
    return renamed;
}

// Where the file system renames no open file, the temporary is closed and moved by its name; only
// there can a run ended during the retries leave it behind. When the move is refused, the
// temporary is opened again, marked for deletion, for a copy in place.
DWORD moveByName(OwnedHandle& handle, const std::wstring& temporary, const std::wstring& target) {
    if (!markForDeletion(nativeOf(handle), false)) return ::GetLastError();
    handle = OwnedHandle();
    const auto move = [&] {
        return ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? DWORD{ERROR_SUCCESS}
                                                                                         : ::GetLastError();
    };
    const DWORD moved = retryWhileHeld(move(), move);
    if (moved != ERROR_SUCCESS) {
        handle = OwnedHandle(reinterpret_cast<std::intptr_t>(::CreateFileW(
            temporary.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
    }
    return moved;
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
    struct Made {
        HANDLE handle;
        DWORD code;
    };
    auto [temporary, made] = withFreshTemporaryName(
        folderOf(path),
        [](const std::string& candidate) {
            const HANDLE handle = ::CreateFileW(toUtf16(candidate).c_str(),
                                                GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
            return Made{handle, handle == INVALID_HANDLE_VALUE ? ::GetLastError() : DWORD{0}};
        },
        [](const Made& made) { return made.handle == INVALID_HANDLE_VALUE && made.code == ERROR_FILE_EXISTS; });
    if (made.handle == INVALID_HANDLE_VALUE) return failWith("open", path, made.code);
    OutputFile file(reinterpret_cast<std::intptr_t>(made.handle), std::move(path), std::move(temporary));
    if (!markForDeletion(made.handle, true)) return failWith("open", file.path_, ::GetLastError());
    return file;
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

// The new file takes over what the old one had, and is renamed over the path by its handle,
// replacing a file or a link there; a rename refused by another program's handle is tried again
// for about a second, and when still refused, the complete file is copied into the old one in
// place where that can be written, as create-always wrote it.
Result<> OutputFile::commit() {
    const std::wstring target = fullPathOf(path_);
    keepWhatTheReplacedHad(target, nativeOf(handle_));
    const auto renameAgain = [&] { return renameUnmarked(nativeOf(handle_), target).value_or(ERROR_NOT_SUPPORTED); };
    const auto renamed = renameUnmarked(nativeOf(handle_), target);
    const DWORD refusal = renamed ? retryWhileHeld(*renamed, renameAgain) : moveByName(handle_, toUtf16(temporary_), target);
    if (refusal == ERROR_SUCCESS) {
        temporary_.clear();
        if (handle_.get() != OwnedHandle::none && !::CloseHandle(reinterpret_cast<HANDLE>(handle_.release()))) {
            return failWith("write", path_, ::GetLastError());
        }
        return {};
    }
    if (heldElsewhere(refusal) && handle_.get() != OwnedHandle::none) {
        const auto copied = copyInPlace(nativeOf(handle_), target, path_);
        discard();
        if (!copied) return std::unexpected(copied.error());
        if (*copied) return {};
    }
    discard();
    return failWith("rename", path_, refusal);
}

// Closing the handle of a file still marked removes it; the name goes too, for a temporary whose
// mark is off or could not be put back.
void OutputFile::discard() {
    if (temporary_.empty()) return;
    handle_ = OwnedHandle();
    ::DeleteFileW(toUtf16(temporary_).c_str());
    temporary_.clear();
}

}  // namespace photocap::platform
