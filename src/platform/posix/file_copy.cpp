#include "platform/posix/file_copy.hpp"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace photocap::platform {
namespace {

// Where the kernel copies no such pair of files (two file systems, an old kernel).
bool copiesNoSuchFiles(int code) {
    return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == EBADF;
}

std::expected<void, int> copyThroughBuffer(int from, int to) {
    std::uint8_t buffer[64 << 10];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (got == 0) return {};
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(errno);
            }
            if (put == 0) return std::unexpected(EIO);
            done += put;
        }
    }
}

}  // namespace

std::expected<void, int> copyWholeFile(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0) return std::unexpected(errno);
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (copied > 0) continue;
        if (copied == 0) return {};
        if (errno == EINTR) continue;
        // Both offsets have moved past what was copied: the buffer goes on from there.
        if (copiesNoSuchFiles(errno)) return copyThroughBuffer(from, to);
        return std::unexpected(errno);
    }
}

}  // namespace photocap::platform
