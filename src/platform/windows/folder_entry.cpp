#include "platform/windows/folder_entry.hpp"

#include <windows.h>

namespace photocap::platform {

bool isFolderEntry(std::uint32_t attributes, std::uint32_t reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    // Tag 0 is reserved and never that of a real reparse point: the listing did not say which
    // kind it is (wine reports every link to a folder so). It is taken for a link, as it most
    // likely is, rather than skipped unseen.
    return reparseTag != IO_REPARSE_TAG_SYMLINK && reparseTag != IO_REPARSE_TAG_MOUNT_POINT &&
           reparseTag != IO_REPARSE_TAG_RESERVED_ZERO;
}

}  // namespace photocap::platform
