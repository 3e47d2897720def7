#pragma once
// Files as the run uses them: photos and the font opened for reading, output files created anew.
// Every error text names the operation and the path as it was passed.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "byte_stream.hpp"
#include "error.hpp"

namespace photocap::platform {

// Owns one open file descriptor and closes it once; move-only.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : fd_(fd) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor();

    int get() const { return fd_; }

private:
    int fd_;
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

    // The largest photo or font file read whole: 1 GiB.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 30;

    const std::string& path() const { return path_; }

private:
    InputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    OwnedDescriptor fd_;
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
    OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    OwnedDescriptor fd_;
    std::string path_;
};

}  // namespace photocap::platform
