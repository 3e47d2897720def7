#include "platform/file_identity.hpp"

#include <windows.h>

#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

// The system clock's tick, in the 100 ns units of file times; NTFS stamps a change with the time
// of the tick it falls in.
constexpr std::int64_t clockTick = 160'000;
constexpr std::int64_t twoSeconds = 20'000'000;

std::int64_t unitsOf(const FILETIME& time) {
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    FileIdentity identity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                          (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                          unitsOf(info.ftLastWriteTime), 0};
    // The change time moves with a rewrite whose last-write time is put back; a file system
    // that keeps none gives only the last-write time.
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        identity.changed = basic.ChangeTime.QuadPart;
    }
    return identity;
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    // No access to the contents is asked for, so any file opens, whoever holds it open; backup
    // semantics let a folder open too, and the name's links are followed.
    const HANDLE handle = ::CreateFileW(toUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    auto identity = identityOfHandle(handle);
    ::CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> identityOf(const InputFile& file) {
    return identityOfHandle(reinterpret_cast<HANDLE>(file.handle_.get()));
}

// The change time where the file system keeps one: the system sets it at every change, while the
// last-write time is whatever a copy kept (a camera's clock, say, set ahead).
bool laterChangesShow(const FileIdentity& identity) {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const std::int64_t latest = identity.changed != 0 ? identity.changed : identity.modified;
    // FAT keeps the last-write time in even seconds.
    const std::int64_t tick = latest % twoSeconds == 0 ? twoSeconds : clockTick;
    return unitsOf(now) - latest > tick;
}

}  // namespace photocap::platform
