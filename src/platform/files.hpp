#pragma once
// Files as the run uses them: photos and the font opened for reading, output files created anew.
// Every error text names the operation and the path as it was passed.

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

private:
    void close();
    std::intptr_t handle_;
};

class InputFile final : public ByteSource {
public:
    // "open PATH: TEXT" on failure.
    static Result<InputFile> open(std::string path);

    InputFile(InputFile&&) noexcept = default;
    InputFile& operator=(InputFile&&) noexcept = default;

    // "read PATH: TEXT" on failure; a folder opened as a file fails here.
    Result<std::size_t> read(std::span<std::uint8_t> buffer) override;
    // Reads from the current position to the end of the file; a file longer than maxBytes fails
    // with "read PATH: file larger than N bytes" before more than that is held.
    Result<std::vector<std::uint8_t>> readToEnd(std::size_t maxBytes = maxFileBytes);

    // The largest photo or font file read whole: 1 GiB, on every system.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

    const std::string& path() const { return path_; }

private:
    InputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    // The size of a regular file, for one allocation up front; 0 when the system does not tell.
    std::size_t sizeHint() const;
    friend std::optional<FileIdentity> identityOf(const InputFile& file);
    OwnedHandle handle_;
    std::string path_;
};

class OutputFile final : public ByteSink {
public:
    // Creates the file or cuts an existing one to length 0, asking for permission bits 0666.
    // "open PATH: TEXT" on failure, "open PATH: is a directory" for an existing folder.
    static Result<OutputFile> create(std::string path);

    OutputFile(OutputFile&&) noexcept = default;
    OutputFile& operator=(OutputFile&&) noexcept = default;

    // "write PATH: TEXT" on failure.
    Result<> write(std::span<const std::uint8_t> bytes) override;

    const std::string& path() const { return path_; }

private:
    OutputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    OwnedHandle handle_;
    std::string path_;
};

}  // namespace photocap::platform
