/*
 * Identifies a file by its device and inode numbers, so that two paths, or a path and an open
 * file, can be compared however they are spelled.
 */
#include "platform/file_identity.hpp"

#include <sys/stat.h>

namespace photocap::platform {
namespace {

FileIdentity identityFrom(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    // Follows links: a link gets its target's identity.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identityFrom(info);
}

std::optional<FileIdentity> identityOf(const InputFile& file) {
    struct stat info {};
    if (::fstat(static_cast<int>(file.handle_.get()), &info) != 0) return std::nullopt;
    return identityFrom(info);
}

}  // namespace photocap::platform
