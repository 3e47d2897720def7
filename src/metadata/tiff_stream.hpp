#pragma once
// The TIFF stream of an EXIF record, held whole in memory: its header, its image file directories
// and their entries. Offsets count from the stream's first byte. Every read is checked against
// the stream's end, and entries are only located here, not copied, so that a stream that points
// many entries at one large value costs no memory.

#include <cstdint>
#include <span>
#include <vector>

#include "byte_view.hpp"
#include "error.hpp"
#include "metadata/tag_value.hpp"

namespace photocap::metadata {

// One decoded directory entry: where its value lies in the stream.
struct EntryLocation {
    std::uint16_t tagId = 0;
    std::uint16_t fieldType = 0;
    std::uint32_t count = 0;
    std::uint64_t valueOffset = 0;  // the value's first byte; inside the entry for 4 bytes or less
    std::uint64_t valueLength = 0;  // never 0
};

struct Directory {
    std::vector<EntryLocation> entries;
    std::int32_t nextOffset = 0;
};

// Work bound for the main chain: directories may overlap, so without it a crafted stream of a
// few megabytes could make the reader check billions of entries.
inline constexpr std::uint64_t maxChainEntries = 1 << 20;

class TiffStream {
public:
    // Checks the byte order mark, the 42 and the first directory offset.
    static Result<TiffStream> open(std::vector<std::uint8_t> bytes);

    ByteOrder byteOrder() const { return order_; }

    // The directory at `offset` with its entries; its next-directory offset is read, not followed.
    Result<Directory> readDirectory(std::uint64_t offset) const;

    // Reads every directory of the main chain, in chain order, and returns the first two (IFD0
    // and IFD1), the only ones whose entries become fields. Empty when the first offset is 0.
    Result<std::vector<Directory>> readMainChain() const;

    // The value's bytes as stored; the location must come from this stream.
    std::span<const std::uint8_t> valueBytes(const EntryLocation& entry) const {
        return view().sub(entry.valueOffset, entry.valueLength).bytes();
    }

    TagValue tagValue(const EntryLocation& entry) const;

private:
    TiffStream(std::vector<std::uint8_t> bytes, ByteOrder order, std::int32_t firstOffset)
        : bytes_(std::move(bytes)), order_(order), firstOffset_(firstOffset) {}

    Result<EntryLocation> readEntry(std::uint64_t position) const;
    ByteView view() const { return ByteView(bytes_); }

    std::vector<std::uint8_t> bytes_;
    ByteOrder order_;
    std::int32_t firstOffset_;
};

}  // namespace photocap::metadata
