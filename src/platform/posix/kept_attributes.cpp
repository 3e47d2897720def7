#include "platform/posix/kept_attributes.hpp"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace photocap::platform {
namespace {

// An attribute this process may not set (EPERM, or EACCES from a security module) or that this
// file system does not hold (ENOTSUP) is left out, as an editor's save leaves it.
bool notForThisProcess(int code) { return code == ENOTSUP || code == EPERM || code == EACCES; }

// A list or value that changes size between the two calls is asked again.
template <class Ask>
std::expected<std::vector<char>, int> askWhole(Ask ask) {
    for (;;) {
        const ssize_t size = ask(nullptr, 0);
        if (size < 0) return std::unexpected(errno);
        std::vector<char> bytes(static_cast<std::size_t>(size));
        const ssize_t got = ask(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) return std::unexpected(errno);
    }
}

// The attributes are read by path, not following a link: O_PATH descriptors take no xattr calls.
std::expected<void, int> copyExtendedAttributes(const std::string& path, int fd) {
    auto names = askWhole([&](char* to, std::size_t size) { return ::llistxattr(path.c_str(), to, size); });
    if (!names) return notForThisProcess(names.error()) || names.error() == ENOENT ? std::expected<void, int>{}
                                                                                    : std::unexpected(names.error());
    for (std::size_t at = 0; at < names->size();) {
        const std::string_view name(names->data() + at);
        at += name.size() + 1;
        auto value = askWhole(
            [&](char* to, std::size_t size) { return ::lgetxattr(path.c_str(), name.data(), to, size); });
        if (!value) {
            if (value.error() == ENODATA || value.error() == ENOENT || notForThisProcess(value.error())) continue;
            return std::unexpected(value.error());
        }
        if (::fsetxattr(fd, name.data(), value->data(), value->size(), 0) != 0 && !notForThisProcess(errno)) {
            return std::unexpected(errno);
        }
    }
    return {};
}

}  // namespace

std::expected<void, int> keepAttributesOfTheReplaced(int replaced, const std::string& path, int fd) {
    struct stat old {}, now {};
    if (replaced < 0 || ::fstat(replaced, &old) != 0 || !S_ISREG(old.st_mode)) return {};
    if (::fstat(fd, &now) != 0) return std::unexpected(errno);
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (old.st_uid != now.st_uid || old.st_gid != now.st_gid) {
        // Only root gives a file away; a user may still give it a group of their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither: the new file stays this user's, with the permission bits below.
        }
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) return std::unexpected(errno);
    return copyExtendedAttributes(path, fd);
}

}  // namespace photocap::platform
