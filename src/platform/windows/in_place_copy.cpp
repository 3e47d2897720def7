/*
 * Overwrites an existing file with the contents of another open file, through handles alone. The
 * target is opened and vetted first, so false means it was not touched, while an error means that
 * the copy had begun or its close failed. The helpers report through the thread's last error,
 * which is read right after a failure, before another call can change it.
 */
#include "platform/windows/in_place_copy.hpp"

#include <array>
#include <cstdint>

#include "platform/system_text.hpp"
#include "platform/windows/file_itself.hpp"

namespace photocap::platform {
namespace {

std::unexpected<Error> writeFailure(const std::string& path, DWORD code) {
    return fail(pathErrorText("write", path, systemErrorText(static_cast<int>(code))));
}

bool rewind(HANDLE file) { return ::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0; }

bool writeAll(HANDLE file, const std::uint8_t* bytes, DWORD count) {
    while (count > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes, count, &written, nullptr)) return false;
        // No progress counts as failure, or the loop would never end; copyAll reads the code set
        // here.
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

// ERROR_SUCCESS or the code of the failed step.
DWORD copyAll(HANDLE source, HANDLE target) {
    // The source may stand at its end after being written, and SetEndOfFile cuts at the current
    // position, so both are rewound first.
    if (!rewind(source) || !rewind(target) || !::SetEndOfFile(target)) return ::GetLastError();
    std::array<std::uint8_t, 1 << 16> buffer;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return ::GetLastError();
        if (got == 0) return ERROR_SUCCESS;
        if (!writeAll(target, buffer.data(), got)) return ::GetLastError();
    }
}

}  // namespace

Result<bool> copyInPlace(HANDLE source, const std::wstring& target, const std::string& path) {
    auto existing = openTheFileItself(target, GENERIC_WRITE, source);
    // With a second hard link, the write would also change the file under its other name.
    if (!existing || existing->links != 1) return false;
    // Released from its owner so that the result of closing can be checked.
    const HANDLE file = reinterpret_cast<HANDLE>(existing->handle.release());
    const DWORD copied = copyAll(source, file);
    if (!::CloseHandle(file) && copied == ERROR_SUCCESS) return writeFailure(path, ::GetLastError());
    if (copied != ERROR_SUCCESS) return writeFailure(path, copied);
    return true;
}

}  // namespace photocap::platform
