#pragma once
// Where the last block of a raw deflate stream starts and where it ends, found by walking the
// blocks' codes without producing their output: the join of independently compressed pieces
// needs these two bit positions only, and a walk costs a fraction of a full inflate.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace photocap::imaging {

struct LastBlock {
    std::uint64_t headerBit = 0;  // the position of its final-block bit
    std::uint64_t endBit = 0;     // just after its end-of-block code (or its stored bytes)
};

// Bytes past the stream's end that the walk may read (never use): the buffer must hold them.
inline constexpr std::size_t deflateWalkSlack = 32;

// The stream's last block, or nothing when the stream is not valid deflate data or runs past size.
std::optional<LastBlock> findLastBlock(const std::uint8_t* stream, std::size_t size);

}  // namespace photocap::imaging
