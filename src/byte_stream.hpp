#pragma once
// The two stream interfaces that the parsers and the PNG writer see, so that they run on files and
// on memory alike.

#include <cstddef>
#include <cstdint>
#include <span>

#include "error.hpp"

namespace photocap {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to buffer.size() bytes; 0 means the end of the input. An error carries its own text.
    virtual Result<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of the bytes or fails with the text of the failed write.
    virtual Result<> write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace photocap
