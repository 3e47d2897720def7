#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_text.hpp"

namespace photocap::platform {
namespace {

std::unexpected<Error> failWith(std::string_view operation, const std::string& path, int code) {
    return fail(pathErrorText(operation, path, systemErrorText(code)));
}

}  // namespace

// A failure to release is of no consequence to the run.
void OwnedHandle::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Result<InputFile> InputFile::open(std::string path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failWith("open", path, errno);
    return InputFile(fd, std::move(path));
}

Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        ssize_t n = ::read(static_cast<int>(handle_.get()), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return failWith("read", path_, errno);
    }
}

std::size_t InputFile::sizeHint() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        return static_cast<std::size_t>(info.st_size);
    }
    return 0;
}

Result<OutputFile> OutputFile::create(std::string path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EISDIR) return fail(pathErrorText("open", path, "is a directory"));
        return failWith("open", path, errno);
    }
    return OutputFile(fd, std::move(path));
}

Result<> OutputFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(static_cast<int>(handle_.get()), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith("write", path_, errno);
        }
        if (n == 0) return failWith("write", path_, EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace photocap::platform
