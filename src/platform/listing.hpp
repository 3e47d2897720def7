#pragma once
// Listing the input folder: each entry's own name and whether it is a folder, judged without
// following links. The whole folder is read and its handle closed before listFolder returns, so
// nothing of the listing stays open while the photos are processed; sorting is the caller's.

#include <string>
#include <vector>

#include "error.hpp"

namespace photocap::platform {

struct ListingEntry {
    std::string name;  // the entry's own name: bytes as the file system gives them, UTF-8 on Windows
    bool isFolder = false;  // a symbolic link or junction is never a folder, whatever it points to
};

// All entries of a folder but "." and "..", in the order the system gives them.
// Errors: "open PATH: TEXT" when the folder cannot be opened; after that "readdir PATH: TEXT" on
// POSIX, "FindNextFile PATH: TEXT" on Windows.
Result<std::vector<ListingEntry>> listFolder(const std::string& path);

}  // namespace photocap::platform
