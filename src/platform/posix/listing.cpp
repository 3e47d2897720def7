/*
 * Reads a folder in a single pass, closing it on both ways out of the loop, and asks for an
 * entry's type only where the listing leaves it unknown.
 */
#include "platform/listing.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/system_text.hpp"

namespace photocap::platform {
namespace {

bool isFolderEntry(int folderFd, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN) return false;
    // Some file systems do not report the type in the listing; ask without following links.
    struct stat info {};
    // An entry removed since it was read counts as no folder instead of failing the listing.
    if (::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISDIR(info.st_mode);
}

}  // namespace

Result<std::vector<ListingEntry>> listFolder(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return fail(pathErrorText("open", path, systemErrorText(errno)));

    std::vector<ListingEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared before the
        // call, tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            // Saved first, since closedir may change errno.
            int code = errno;
            ::closedir(folder);
            if (code != 0) return fail(pathErrorText("readdir", path, systemErrorText(code)));
            return entries;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), isFolderEntry(::dirfd(folder), *entry)});
    }
}

}  // namespace photocap::platform
