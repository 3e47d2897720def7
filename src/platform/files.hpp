#pragma once
// Files as the run uses them: photos and the font opened for reading, output files written beside
// their names and put in place once complete. Every error text names the operation and the path as
// it was passed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "byte_stream.hpp"
#include "error.hpp"

namespace photocap::platform {

struct FileIdentity;

// Owns one open file of the system and closes it once; move-only. The value is a file descriptor
// on POSIX and a HANDLE on Windows; -1 (INVALID_HANDLE_VALUE there) means none.
class OwnedHandle {
public:
    static constexpr std::intptr_t none = -1;

    explicit OwnedHandle(std::intptr_t handle = none) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, none)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle();

    std::intptr_t get() const { return handle_; }
    // Gives up ownership, for a close whose result matters.
    std::intptr_t release() { return std::exchange(handle_, none); }

private:
    void close();
    std::intptr_t handle_;
};

class InputFile final : public ByteSource {
public:
    // "open PATH: TEXT" on failure. Only a regular file (or, on POSIX, a folder, which fails at its
    // first read) opens: anything that could block a read or never end, a named pipe, a socket or
    // a device, fails at once with "open PATH: is a named pipe" (a socket, a character device, a
    // block device).
    static Result<InputFile> open(std::string path);

    InputFile(InputFile&&) noexcept = default;
    InputFile& operator=(InputFile&&) noexcept = default;

    // "read PATH: TEXT" on failure; a folder opened as a file fails here. No read goes past
    // maxFileBytes: the one after that fails with "read PATH: file larger than N bytes", so a
    // search through the file ends there too.
    Result<std::size_t> read(std::span<std::uint8_t> buffer) override;
    // Reads from the current position to the end of the file; a file longer than maxBytes fails
    // with "read PATH: file larger than N bytes" before more than that is held.
    Result<std::vector<std::uint8_t>> readToEnd(std::size_t maxBytes = maxFileBytes);

    // The largest photo or font file read whole: 1 GiB, on every system.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

    const std::string& path() const { return path_; }

private:
    InputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    // One read of the system's, unlimited.
    Result<std::size_t> readSome(std::span<std::uint8_t> buffer);
    // The size of a regular file, for one allocation up front; 0 when the system does not tell.
    std::size_t sizeHint() const;
    friend std::optional<FileIdentity> identityOf(const InputFile& file);
    std::unexpected<Error> tooLarge(std::size_t maxBytes) const;
    OwnedHandle handle_;
    std::string path_;
    std::uint64_t bytesRead_ = 0;
};

// The file for one output path, written beside it: the bytes go into a new temporary file in the
// same folder, which takes the path's place only in commit(), once complete. Until then whatever
// is at the path stays as it was; an output dropped or never committed leaves nothing behind.
class OutputFile final : public ByteSink {
public:
    // Refuses what replacing the path's own file would be refused, without changing anything there:
    // "open PATH: TEXT" for a missing folder or an existing file this process may not write,
    // "open PATH: is a directory" for a folder or a link to one. Any other link at the path is not
    // followed: it is replaced. Then makes the temporary, with the permission bits a new file gets
    // (0666 less the umask; on Windows, not read-only); "open PATH: TEXT" when it cannot be made.
    // On Linux, where the folder takes no new file but the existing file may be written into, the
    // temporary is made outside the folder and commit() copies it into that file.
    static Result<OutputFile> create(std::string path);
    // What create(path) would refuse, asked without creating or changing anything: the same
    // refusals of the path's own entry, then whether its folder can take the temporary ("open PATH:
    // TEXT" as create words it). Failures of the moment (no descriptors left, a full disk) are not
    // foreseen.
    static Result<> checkCreate(const std::string& path);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile() override;

    // "write PATH: TEXT" on failure.
    Result<> write(std::span<const std::uint8_t> bytes) override;

    // Closes the temporary and renames it over the path, replacing the entry there (a link
    // itself, never what it points at). On Linux a regular file replaced passes on its permission
    // bits, owner, group, ACL and extended attributes as far as this process may set them, and
    // where the folder refuses the rename (unwritable, or sticky with another user's file) a
    // regular file with one link that this process may write gets the PNG copied into it instead:
    // the one case where a stop in the middle leaves a cut-off file. "write PATH: TEXT" when the
    // file cannot be completed, "rename PATH: TEXT" when it cannot be put in place; the temporary
    // is removed either way.
    Result<> commit();

    // The file commit() replaced, still open, so that it is freed where this handle is closed:
    // dropping a file's last link on Linux frees its blocks there and then, 10 ms for a 23 MB file
    // on an SSD whose freed blocks are discarded as they go. Empty when commit() replaced nothing,
    // and on Windows.
    OwnedHandle takeReplaced() { return std::move(replaced_); }

    const std::string& path() const { return path_; }

private:
    OutputFile(std::intptr_t handle, std::string path, std::string temporary)
        : handle_(handle), path_(std::move(path)), temporary_(std::move(temporary)) {}
    // Removes the temporary of an output not committed.
    void discard();
    OwnedHandle handle_;
    std::string path_;
    // The temporary's name while it has one in the folder; empty when it has none (the system
    // removes a nameless one with its last handle) and after commit().
    std::string temporary_;
    OwnedHandle replaced_;
    // Why the folder took no temporary (POSIX errno), when it lies elsewhere and commit() copies
    // it into the existing file; 0 when it is in the folder.
    int folderRefusal_ = 0;
};

// Whether OutputFile::commit() replaces a file that this process still has open for reading. POSIX
// renames over it; Windows refuses ("Access denied."), so there nothing may be read from an
// output's path while the output is put in place.
bool commitReplacesOpenFiles();

}  // namespace photocap::platform
