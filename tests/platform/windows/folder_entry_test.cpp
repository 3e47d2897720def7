// Which listed entries are folders, by their attributes and reparse tags.

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/windows/folder_entry.hpp"

namespace photocap::platform {
namespace {

// Two conditions decide: the directory attribute must be present, and if the reparse attribute is
// set too, the tag must not be that of a symbolic link, a junction or the zero tag. Other tags,
// such as cloud or deduplication ones, leave a directory a folder.
TEST(FolderEntry, OnlyLinksAndJunctionsAmongReparsePointsAreNotFolders) {
    constexpr DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD reparseFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // Lacks the directory attribute, so no tag can turn it into a folder: the cloud tag gives true
    // with reparseFolder but false here.
    constexpr DWORD reparseFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        const char* what;
        DWORD attributes;
        // Counts only together with FILE_ATTRIBUTE_REPARSE_POINT. The symbolic link tag therefore
        // gives false for reparseFolder and true for the plain folder attributes.
        DWORD tag;
        bool isFolder;
    } cases[] = {
        {"plain folder", folder, 0, true},
        {"hidden system folder", folder | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, true},
        // Without the reparse attribute dwReserved0 means nothing.
        {"folder with a stray reserved field", folder, IO_REPARSE_TAG_SYMLINK, true},
        {"symbolic link to a folder", reparseFolder, IO_REPARSE_TAG_SYMLINK, false},
        {"junction", reparseFolder, IO_REPARSE_TAG_MOUNT_POINT, false},
        {"reparse folder without a tag (wine)", reparseFolder, IO_REPARSE_TAG_RESERVED_ZERO, false},
        {"cloud files placeholder folder", reparseFolder, IO_REPARSE_TAG_CLOUD, true},
        {"cloud files placeholder folder, sub-kind", reparseFolder, IO_REPARSE_TAG_CLOUD_6, true},
        {"OneDrive folder", reparseFolder, IO_REPARSE_TAG_ONEDRIVE, true},
        {"deduplicated folder", reparseFolder, IO_REPARSE_TAG_DEDUP, true},
        {"container isolation folder", reparseFolder, IO_REPARSE_TAG_WCI, true},
        {"projected file system folder", reparseFolder, IO_REPARSE_TAG_PROJFS, true},
        {"file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
        {"file with no other attribute", FILE_ATTRIBUTE_NORMAL, 0, false},
        {"symbolic link to a file", reparseFile, IO_REPARSE_TAG_SYMLINK, false},
        {"cloud files placeholder file", reparseFile, IO_REPARSE_TAG_CLOUD, false},
        {"deduplicated file", reparseFile, IO_REPARSE_TAG_DEDUP, false},
    };
    // The description is printed on failure, since attributes and tags alone would not tell which
    // row broke.
    for (const auto& c : cases) EXPECT_EQ(isFolderEntry(c.attributes, c.tag), c.isFolder) << c.what;
}

}  // namespace
}  // namespace photocap::platform
