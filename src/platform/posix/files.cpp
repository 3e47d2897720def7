#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/interruption.hpp"
#include "platform/posix/file_copy.hpp"
#include "platform/posix/kept_attributes.hpp"
#include "platform/posix/open_retrying.hpp"
#include "platform/posix/output_temporary.hpp"
#include "platform/posix/unfinished_output.hpp"
#include "platform/system_text.hpp"

namespace photocap::platform {
namespace {

std::unexpected<Error> failWith(std::string_view operation, const std::string& path, int code) {
    return fail(pathErrorText(operation, path, systemErrorText(code)));
}

// What an entry is when it is no file to read: worded like "is a directory".
std::optional<std::string_view> specialKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "is a named pipe";
    if (S_ISSOCK(mode)) return "is a socket";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    return std::nullopt;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// The existing file at the path opened for writing into it, never through a link and never waiting
// on a named pipe: -1 with errno set otherwise.
int openToWrite(const std::string& path) {
    return openRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// What opening the path itself for writing with truncation was refused for, asked without changing
// it: a folder, or a link to one, or an existing file this process may not write (read-only,
// immutable, on a read-only file system). An open without O_TRUNC and without following a link
// tells, and nothing else is opened: a link to a file, a named pipe or a device at the path is
// simply replaced.
std::optional<Error> refusalOfTheExisting(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;  // nothing there, or no folder: the temporary tells
        return failWith("open", path, errno).error();
    }
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return fail(pathErrorText("open", path, "is a directory")).error();
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    const int fd = openToWrite(path);
    if (fd < 0) return errno == ELOOP ? std::nullopt : std::optional(failWith("open", path, errno).error());
    ::close(fd);
    return std::nullopt;
}

// Refusals of a new file or a rename in the folder that writing into the existing file would not
// meet: a folder this user may not write (EACCES), a sticky one where the file is another user's
// (EPERM).
bool refusedByTheFolderOnly(int code) { return code == EACCES || code == EPERM; }

// The existing file at the path, opened for writing into it, if it is one that writing in place
// would have written and nothing else sees through another name: never a link of any kind, as
// checked on the opened file itself. Empty otherwise.
OwnedHandle openToWriteInPlace(const std::string& path) {
    const int fd = openToWrite(path);
    OwnedHandle file(fd);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return OwnedHandle();
    return file;
}

// Whether a folder's refusal of a new file (`code`) still leaves the output to be written in place.
bool writableInPlaceDespite(int code, const std::string& path) {
    return refusedByTheFolderOnly(code) && openToWriteInPlace(path).get() != OwnedHandle::none;
}

// The complete PNG copied over the existing file's bytes. Stopped in the middle, this leaves the
// file cut off: it is done only where no rename can be.
Result<> writeInPlace(int from, const std::string& path, OwnedHandle existing) {
    const int to = static_cast<int>(existing.get());
    if (::ftruncate(to, 0) != 0) return failWith("write", path, errno);
    if (auto copied = copyWholeFile(from, to); !copied) return failWith("write", path, copied.error());
    if (::close(static_cast<int>(existing.release())) != 0 && errno != EINTR) return failWith("write", path, errno);
    return {};
}

// Where neither way of linking an unnamed file works (no /proc, and a kernel that wants a
// privilege for linking a descriptor), its bytes go into a named temporary instead.
Result<> nameTheTemporary(OwnedHandle& handle, std::string& name, const std::string& path) {
    const std::string folder = folderOf(path);
    OutputTemporary temporary{static_cast<int>(handle.get()), name};
    auto named = nameOutputTemporary(temporary, folder);
    if (named) {
        name = std::move(temporary.name);
        return {};
    }
    auto copy = makeOutputTemporary(folder, TemporaryKind::named);
    if (!copy) return failWith("rename", path, named.error());
    const OwnedHandle unnamed = std::exchange(handle, OwnedHandle(copy->fd));
    if (auto copied = copyWholeFile(static_cast<int>(unnamed.get()), copy->fd); !copied) {
        ::unlink(copy->name.c_str());
        forgetUnfinishedOutput();
        return failWith("write", path, copied.error());
    }
    name = std::move(copy->name);
    return {};
}

// Nothing when the existing file is not one to write into: the rename's refusal stands.
std::optional<Result<>> writeTemporaryInPlace(const std::string& temporary, const std::string& path) {
    OwnedHandle existing = openToWriteInPlace(path);
    if (existing.get() == OwnedHandle::none) return std::nullopt;
    const int fd = openRetrying(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failWith("write", path, errno);
    const OwnedHandle opened(fd);
    return writeInPlace(fd, path, std::move(existing));
}

// The entry at the path itself, a link as a link, held without opening it for reading or writing:
// nothing of a named pipe's or a device's runs, and none of the entry's data is touched. Nothing
// when there is no entry.
OwnedHandle openToKeep(const std::string& path) {
    return OwnedHandle(openRetrying(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

// A failure to release is of no consequence to the run.
void OwnedHandle::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// The path's kind is checked before the open, so that opening a named pipe never releases a writer
// waiting at its other end. The open itself does not block either, so that a pipe put there in
// between cannot hold the run in open(), and the kind is checked again on what was opened, before
// any read. O_NONBLOCK changes nothing for a regular file's reads.
Result<InputFile> InputFile::open(std::string path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (const auto kind = specialKind(info.st_mode)) return fail(pathErrorText("open", path, *kind));
    }
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // A socket cannot be opened at all, and says only ENXIO.
        if (code == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            return fail(pathErrorText("open", path, *specialKind(info.st_mode)));
        }
        return failWith("open", path, code);
    }
    InputFile file(fd, std::move(path));
    if (::fstat(fd, &info) != 0) return failWith("open", file.path_, errno);
    if (const auto kind = specialKind(info.st_mode)) return fail(pathErrorText("open", file.path_, *kind));
    return file;
}

Result<std::size_t> InputFile::readSome(std::span<std::uint8_t> buffer) {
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

// Where the folder takes no new file but the existing file may be written, the PNG is written
// into a nameless file elsewhere and copied into the existing one once complete: its bytes stay as
// they were until the PNG is whole.
Result<OutputFile> OutputFile::create(std::string path) {
    if (auto refused = refusalOfTheExisting(path)) return std::unexpected(std::move(*refused));
    auto temporary = makeOutputTemporary(folderOf(path));
    if (temporary) return OutputFile(temporary->fd, std::move(path), std::move(temporary->name));
    const int code = temporary.error();
    if (writableInPlaceDespite(code, path)) {
        if (auto detached = makeDetachedTemporary()) {
            OutputFile file(detached->fd, std::move(path), {});
            file.folderRefusal_ = code;
            return file;
        }
    }
    return failWith("open", path, code);
}

// The folder check asks what creating the temporary there would be refused for: a missing folder,
// no folder, no permission to add an entry, a read-only file system.
Result<> OutputFile::checkCreate(const std::string& path) {
    if (auto refused = refusalOfTheExisting(path)) return std::unexpected(std::move(*refused));
    if (::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
    // As create() does: a folder that takes no new file still lets the output be written in place.
    const int code = errno;
    if (writableInPlaceDespite(code, path)) return {};
    return failWith("open", path, code);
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

bool commitReplacesOpenFiles() { return true; }

// The file gets its hidden name first (an unnamed one has none to rename), takes what the file it
// replaces had, is closed, which is where a file system that defers its writes reports their
// failure, and only then takes the path. The interrupting signals wait from the name to the rename,
// so that a signal's removal comes before the temporary has a name or after it has taken the
// path, never between. No fdatasync before the rename: on a batch of 30 noisy 12 MP photos it
// cost 14 ms a photo on a fast disk (about a tenth of the run's wall time, and far more on a slow
// disk), while an output lost to a crash is made again by running once more; the photos themselves
// are never written.
Result<> OutputFile::commit() {
    if (folderRefusal_ != 0) {
        OwnedHandle existing = openToWriteInPlace(path_);
        if (existing.get() == OwnedHandle::none) return failWith("rename", path_, folderRefusal_);
        return writeInPlace(static_cast<int>(handle_.get()), path_, std::move(existing));
    }
    std::optional<InterruptionsHeld> held(std::in_place);
    // What the replaced file had passes on before the file is named: a named temporary is what a
    // SIGKILL can leave behind, so the time from naming to the rename is kept to the close alone.
    OwnedHandle replaced = openToKeep(path_);
    const auto keepAttributes = [&]() -> Result<> {
        auto kept = keepAttributesOfTheReplaced(static_cast<int>(replaced.get()), path_, static_cast<int>(handle_.get()));
        if (kept) return {};
        discard();
        return failWith("write", path_, kept.error());
    };
    if (auto kept = keepAttributes(); !kept) return kept;
    const std::intptr_t unnamed = handle_.get();
    if (auto named = nameTheTemporary(handle_, temporary_, path_); !named) return named;
    // A file that could not be linked was copied into a named one, which takes the attributes anew.
    if (handle_.get() != unnamed) {
        if (auto kept = keepAttributes(); !kept) return kept;
    }
    if (::close(static_cast<int>(handle_.release())) != 0 && errno != EINTR) {
        const int code = errno;
        discard();
        return failWith("write", path_, code);
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int code = errno;
        held.reset();
        auto inPlace = refusedByTheFolderOnly(code) ? writeTemporaryInPlace(temporary_, path_) : std::nullopt;
        discard();
        return inPlace ? *inPlace : failWith("rename", path_, code);
    }
    forgetUnfinishedOutput();
    temporary_.clear();
    replaced_ = std::move(replaced);
    return {};
}

void OutputFile::discard() {
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    forgetUnfinishedOutput();
    temporary_.clear();
}

}  // namespace photocap::platform
