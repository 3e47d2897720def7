#include "platform/posix/output_temporary.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/interruption.hpp"
#include "platform/posix/open_retrying.hpp"
#include "platform/posix/unfinished_output.hpp"
#include "platform/temporary_name.hpp"

namespace photocap::platform {
namespace {

// make(name) returns -1 with errno set when it fails. With the interrupting signals held, the name
// is remembered just as it comes into being, so a signal's removal meets only a file of this run's.
template <class Make>
std::expected<std::string, int> underFreshName(const std::string& folder, Make make, bool remembered = true) {
    const InterruptionsHeld held;
    auto [name, code] = withFreshTemporaryName(
        folder,
        [&](const std::string& candidate) {
            int result;
            do {
                result = make(candidate);
            } while (result < 0 && errno == EINTR);
            return result < 0 ? errno : 0;
        },
        [](int code) { return code == EEXIST; });
    if (code != 0) return std::unexpected(code);
    if (remembered) rememberUnfinishedOutput(name);
    return std::move(name);
}

std::expected<int, int> openUnnamed(const std::string& folder, mode_t mode) {
    const int fd = openRetrying(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(errno);
    return fd;
}

// A file system without O_TMPFILE says so with EOPNOTSUPP; a kernel that predates it sees
// O_DIRECTORY on a folder opened for writing: EISDIR.
bool noUnnamedFiles(int code) { return code == EOPNOTSUPP || code == EISDIR; }

std::expected<OutputTemporary, int> makeNamed(const std::string& folder, mode_t mode, bool remembered) {
    int fd = -1;
    auto name = underFreshName(
        folder,
        [&](const std::string& candidate) {
            fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd;
        },
        remembered);
    if (!name) return std::unexpected(name.error());
    return OutputTemporary{fd, std::move(*name)};
}

}  // namespace

std::expected<OutputTemporary, int> makeOutputTemporary(const std::string& folder, TemporaryKind kind) {
    if (kind == TemporaryKind::unnamedWherePossible) {
        auto fd = openUnnamed(folder, 0666);
        if (fd) return OutputTemporary{*fd, {}};
        if (!noUnnamedFiles(fd.error())) return std::unexpected(fd.error());
    }
    return makeNamed(folder, 0666, true);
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

std::expected<OutputTemporary, int> makeDetachedTemporary() {
    const char* variable = std::getenv("TMPDIR");
    std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    if (!folder.ends_with('/')) folder += '/';
    auto fd = openUnnamed(folder, 0600);
    if (fd) return OutputTemporary{*fd, {}};
    if (!noUnnamedFiles(fd.error())) return std::unexpected(fd.error());
    // Unnamed at once: held signals wait until the name is gone.
    const InterruptionsHeld held;
    auto named = makeNamed(folder, 0600, false);
    if (!named) return std::unexpected(named.error());
    ::unlink(named->name.c_str());
    named->name.clear();
    return named;
}

}  // namespace photocap::platform
