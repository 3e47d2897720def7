/*
 * Reads and writes files through POSIX descriptors. Opening or creating hands the new descriptor
 * to an object that owns it and closes it on destruction. Calls interrupted by a signal are
 * repeated, and other failures come back as results that name the operation and the path. The
 * error code is taken from errno right after the failing call, before another call can change it.
 */
#include "platform/files.hpp"

#include <algorithm>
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

// The descriptor held so far is closed before the new one is taken, and the source is left with -1
// so that its destructor closes nothing. Without the self test, a self-move would close the
// descriptor it is meant to keep.
OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// A failure to release is of no consequence to the run.
OwnedDescriptor::~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

Result<InputFile> InputFile::open(std::string path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failWith("open", path, errno);
    return InputFile(fd, std::move(path));
}

// One successful system call ends the loop, so fewer bytes than asked for may arrive. For a buffer
// that is not empty, 0 means the end of the file.
Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return failWith("read", path_, errno);
    }
}

Result<std::vector<std::uint8_t>> InputFile::readToEnd(std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    std::size_t expected = 0;
    // The size serves as a first guess only. When it stays 0, reading starts with a one-byte
    // buffer that grows as needed.
    if (::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        expected = static_cast<std::size_t>(info.st_size);
    }
    const auto tooLarge = [&] {
        return fail(pathErrorText("read", path_, "file larger than " + std::to_string(maxBytes) + " bytes"));
    };
    if (expected > maxBytes) return tooLarge();
    bytes.resize(expected + 1);  // one spare byte tells a file that grew from one read to its end
    std::size_t filled = 0;
    for (;;) {
        if (filled > maxBytes) return tooLarge();
        // Growth stops one byte above the limit, and filling that byte is what reveals a file that
        // is too large. With maxBytes 3 and no known size, the buffer grows 1, 2, 4, and a fourth
        // byte read leads to the error. Growing here also keeps the span for the next read from
        // being empty, so 0 does mean the end.
        if (filled == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        auto n = read(std::span(bytes).subspan(filled));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        filled += *n;
    }
    bytes.resize(filled);
    return bytes;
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
        ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith("write", path_, errno);
        }
        // A write that takes nothing sets no error code, so EIO is reported instead of looping
        // forever.
        if (n == 0) return failWith("write", path_, EIO);
        // A write may take only a part: when 60 of 100 bytes went out, the next round offers the
        // other 40.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace photocap::platform
