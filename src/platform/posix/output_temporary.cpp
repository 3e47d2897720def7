#include "platform/posix/output_temporary.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/unfinished_output.hpp"
#include "platform/temporary_name.hpp"

namespace photocap::platform {
namespace {

template <class Make>
std::expected<std::string, int> underFreshName(const std::string& folder, Make make) {
    for (int attempt = 0;; ++attempt) {
        std::string name = freshTemporaryName(folder);
        // Remembered before it exists: a signal in between finds nothing to remove.
        rememberUnfinishedOutput(name);
        int result;
        do {
            result = make(name);
        } while (result < 0 && errno == EINTR);
        if (result >= 0) return name;
        const int code = errno;
        forgetUnfinishedOutput();
        if (code != EEXIST || attempt + 1 == temporaryNameAttempts) return std::unexpected(code);
    }
}

}  // namespace

std::expected<OutputTemporary, int> makeOutputTemporary(const std::string& folder, TemporaryKind kind) {
    if (kind == TemporaryKind::unnamedWherePossible) {
        int fd;
        do {
            fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return OutputTemporary{fd, {}};
        // A file system without O_TMPFILE says so with EOPNOTSUPP; a kernel that predates it sees
        // O_DIRECTORY on a folder opened for writing: EISDIR.
        if (errno != EOPNOTSUPP && errno != EISDIR) return std::unexpected(errno);
    }
    int fd = -1;
    auto name = underFreshName(folder, [&](const std::string& candidate) {
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd;
    });
    if (!name) return std::unexpected(name.error());
    return OutputTemporary{fd, std::move(*name)};
}

std::expected<void, int> nameOutputTemporary(OutputTemporary& temporary, const std::string& folder) {
    if (!temporary.name.empty()) return {};
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd);
    auto name = underFreshName(folder, [&](const std::string& candidate) {
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc, the descriptor itself can be linked by a process allowed to.
        if (linked < 0 && errno == ENOENT) linked = ::linkat(temporary.fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
        return linked;
    });
    if (!name) return std::unexpected(name.error());
    temporary.name = std::move(*name);
    return {};
}

}  // namespace photocap::platform
