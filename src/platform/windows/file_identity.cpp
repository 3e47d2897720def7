#include "platform/file_identity.hpp"

#include <windows.h>

#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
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

}  // namespace photocap::platform
