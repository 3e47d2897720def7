#include "platform/files.hpp"

#include <algorithm>
#include <windows.h>

#include "platform/system_text.hpp"
#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

HANDLE nativeOf(const OwnedHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

std::unexpected<Error> failWith(std::string_view operation, const std::string& path, DWORD code) {
    return fail(pathErrorText(operation, path, systemErrorText(static_cast<int>(code))));
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// A failure to release is of no consequence to the run.
void OwnedHandle::close() {
    if (handle_ != none) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Others may read and write the photo while it is open, as Windows programs usually allow.
Result<InputFile> InputFile::open(std::string path) {
    const std::wstring name = toUtf16(path);
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failWith("open", path, ::GetLastError());
    return InputFile(reinterpret_cast<std::intptr_t>(handle), std::move(path));
}

Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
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

Result<OutputFile> OutputFile::create(std::string path) {
    const std::wstring name = toUtf16(path);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // Windows refuses a folder with the same "access denied" as a read-only file.
        if (code == ERROR_ACCESS_DENIED && isFolder(name)) return fail(pathErrorText("open", path, "is a directory"));
        return failWith("open", path, code);
    }
    return OutputFile(reinterpret_cast<std::intptr_t>(handle), std::move(path));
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

}  // namespace photocap::platform
