#pragma once
// Forward-only reading of a photo through one 4096-byte buffer. The buffer is refilled only while
// searching byte by byte; bulk reads drain it and then ask the source for exactly what they still
// need, so nothing past the end of a requested block is ever read from the source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "byte_stream.hpp"
#include "error.hpp"

namespace photocap::metadata {

class BufferedInput {
public:
    static constexpr std::size_t bufferSize = 4096;

    explicit BufferedInput(ByteSource& source) : source_(source) {}
    BufferedInput(const BufferedInput&) = delete;
    BufferedInput& operator=(const BufferedInput&) = delete;

    // Up to `count` (at most bufferSize) bytes at the current position, without consuming them;
    // fewer only at the end of the input.
    Result<std::span<const std::uint8_t>> peek(std::size_t count);

    // The next byte, or nothing at the end of the input.
    Result<std::optional<std::uint8_t>> nextByte();

    // Consumes bytes up to and including the next one equal to `value`; false if the input ends
    // first.
    Result<bool> skipPast(std::uint8_t value);

    // Fills `out` and returns its size, or fewer at the end of the input.
    Result<std::size_t> readFull(std::span<std::uint8_t> out);

    enum class RestRead { complete, tooLarge };
    // Appends everything up to the end of the input to `out`; stops with tooLarge once `out`
    // would hold more than `limit` bytes, so memory stays bounded whatever the input's size.
    Result<RestRead> appendRest(std::vector<std::uint8_t>& out, std::size_t limit);

    // Bytes read from the source but not yet consumed.
    std::size_t available() const { return end_ - begin_; }

private:
    std::size_t buffered() const { return available(); }
    // One read from the source into the free end of the buffer; false at the end of the input.
    Result<bool> refill();

    ByteSource& source_;
    std::array<std::uint8_t, bufferSize> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;  // the source said 0 once; it is not asked again
};

}  // namespace photocap::metadata
