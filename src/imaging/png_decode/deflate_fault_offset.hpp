#pragma once
// The byte offset reported with corrupt deflate data.

#include <cstdint>
#include <span>
#include <vector>

namespace photocap::imaging::png {

// The offset is the number of deflate bytes (after the zlib header, and after the dictionary id
// when there is one) that inflate has taken in when it finds the fault, with the data handed to
// it one byte at a time. Fed that way inflate takes a byte only when it needs its bits, so the
// number depends on the data alone, never on how the data was split into chunks or buffers.
//
// `input` is all the deflate data that inflate was given up to the fault, in order;
// `consumedAtFault` is how much of it inflate had taken in when it failed on it in bulk, which
// lets all but the last few bytes be replayed at full speed.
std::uint64_t deflateFaultOffset(const std::vector<std::span<const std::uint8_t>>& input,
                                 std::uint64_t consumedAtFault);

}  // namespace photocap::imaging::png
