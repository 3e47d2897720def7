#include "platform/windows/kept_properties.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/windows/file_itself.hpp"

namespace photocap::platform {
namespace {

// Read-only, hidden and system are refused before anything is written; archive is set on every
// new content; the rest are the system's own doing (sparse, compressed, encrypted, offline).
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A security descriptor holding only the DACL, in pointer-aligned storage.
std::optional<std::vector<std::uint64_t>> daclOf(HANDLE handle) {
    DWORD needed = 0;
    ::GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return std::nullopt;
    std::vector<std::uint64_t> descriptor((needed + 7) / 8);
    if (!::GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, descriptor.data(),
                                   static_cast<DWORD>(descriptor.size() * 8), &needed)) {
        return std::nullopt;
    }
    return descriptor;
}

// The DACL goes over as it is, its inherited entries included: both files lie in the same folder.
// The same rules as the new file already has are not written again: that saves a call per output,
// and a layer that maps rules onto other permission bits could only widen them.
void keepAccessRules(HANDLE from, HANDLE to) {
    const auto old = daclOf(from);
    if (!old || old == daclOf(to)) return;
    ::SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, const_cast<std::uint64_t*>(old->data()));
}

void keepCreationTimeAndAttributes(HANDLE from, HANDLE to) {
    FILE_BASIC_INFO old{};
    if (!::GetFileInformationByHandleEx(from, FileBasicInfo, &old, sizeof old)) return;
    FILE_BASIC_INFO kept{};  // times left at zero stay as they are
    kept.CreationTime = old.CreationTime;
    kept.FileAttributes = FILE_ATTRIBUTE_ARCHIVE | (old.FileAttributes & keptAttributes);
    ::SetFileInformationByHandle(to, FileBasicInfo, &kept, sizeof kept);
}

}  // namespace

void keepWhatTheReplacedHad(const std::wstring& name, HANDLE replacement) {
    const auto old = openTheFileItself(name, READ_CONTROL, replacement);
    if (!old) return;
    const HANDLE from = reinterpret_cast<HANDLE>(old->handle.get());
    // The rules come last: where they are kept as permission bits, setting attributes may change them.
    keepCreationTimeAndAttributes(from, replacement);
    keepAccessRules(from, replacement);
}

}  // namespace photocap::platform
