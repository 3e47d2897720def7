/*
 * Parses a TIFF stream held in memory. The open step checks the eight-byte header and keeps the
 * bytes, their order and the first directory offset; the reading methods work from these and leave
 * them unchanged. The chain walk reads one directory at a time, a directory reads its entries in
 * turn, and the first failure ends the whole walk. Entries record only where values lie, so the
 * stream has to be kept until the values wanted have been decoded.
 */
#include "metadata/tiff_stream.hpp"

#include <string>


#include "metadata/field_type_traits.hpp"
#include "metadata/metadata_errors.hpp"
#include "metadata/tag_value_decoding.hpp"

namespace photocap::metadata {
namespace {

// Two bytes of tag id, two of type, four of count, and four that hold the value or its offset.
constexpr std::uint64_t entrySize = 12;

// Why an item of `size` bytes at `position` cannot be read, or an empty text when it can.
std::string shortfall(std::uint64_t position, std::uint64_t size, std::uint64_t streamSize) {
    // This test comes first so that the subtraction below cannot wrap. In a 10-byte stream,
    // position 10 gives eof, while 4 bytes wanted at position 8 find only 2 and give
    // unexpectedEof.
    if (position >= streamSize) return metadataErrorText(MetadataError::eof);
    if (streamSize - position < size) return metadataErrorText(MetadataError::unexpectedEof);
    return {};
}

// Marks the offsets of the directories read so far; a bit per stream byte bounds the cost by the
// stream's size however long the chain is.
class VisitedOffsets {
public:
    explicit VisitedOffsets(std::size_t streamSize) : seen_(streamSize) {}
    void mark(std::uint64_t offset) { seen_[offset] = true; }
    // A next offset may be negative or past the end; both count as unvisited here and get their
    // own errors at the top of the loop in readMainChain.
    bool contains(std::int64_t offset) const {
        return offset >= 0 && static_cast<std::uint64_t>(offset) < seen_.size() && seen_[offset];
    }

private:
    std::vector<bool> seen_;
};

}  // namespace

Result<TiffStream> TiffStream::open(std::vector<std::uint8_t> bytes) {
    ByteOrder order;
    if (bytes.size() >= 2 && bytes[0] == 'I' && bytes[1] == 'I') {
        order = ByteOrder::littleEndian;
    } else if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'M') {
        order = ByteOrder::bigEndian;
    } else {
        return metadataFailure(MetadataError::noByteOrder);
    }
    const ByteView header(bytes);
    // The size test has to stand first, as it keeps the read of bytes 2 and 3 inside the stream.
    // The marker is read in the order just found, so "II" followed by 00 2A reads as 0x2A00 and is
    // refused.
    if (bytes.size() < 4 || header.u16(2, order) != 42) {
        return metadataFailure(MetadataError::noTiffMarker);
    }
    if (bytes.size() < 8) return metadataFailure(MetadataError::noFirstIfdOffset);
    // Read as signed, an offset of 0x80000000 or more turns negative. It is accepted here, and
    // readMainChain then fails with seekToIfd.
    const auto firstOffset = static_cast<std::int32_t>(header.u32(4, order));
    return TiffStream(std::move(bytes), order, firstOffset);
}

// The fields are checked one by one so that the error tells at which field the stream ended.
Result<EntryLocation> TiffStream::readEntry(std::uint64_t position) const {
    const std::uint64_t size = bytes_.size();
    if (auto cause = shortfall(position, 2, size); !cause.empty()) {
        return metadataFailure(MetadataError::tagIdRead, {cause});
    }
    if (auto cause = shortfall(position + 2, 2, size); !cause.empty()) {
        return metadataFailure(MetadataError::tagTypeRead, {cause});
    }
    if (auto cause = shortfall(position + 4, 4, size); !cause.empty()) {
        return metadataFailure(MetadataError::tagCountRead, {cause});
    }
    EntryLocation entry;
    entry.tagId = view().u16(position, order_);
    entry.fieldType = view().u16(position + 2, order_);
    entry.count = view().u32(position + 4, order_);
    if (entry.count == 0xFFFFFFFF) return metadataFailure(MetadataError::invalidCount);

    // At most 8 × (2^32 - 2): no overflow in 64 bits.
    entry.valueLength = std::uint64_t{bytesPerValue(entry.fieldType)} * entry.count;
    // A count of 0 ends here, so a located entry has at least one value.
    if (entry.valueLength == 0) return metadataFailure(MetadataError::zeroLengthValue);

    const std::uint64_t fieldPosition = position + 8;
    if (auto cause = shortfall(fieldPosition, 4, size); !cause.empty()) {
        return metadataFailure(MetadataError::tagOffsetRead, {cause});
    }
    // A value of up to four bytes lies in the field itself: two SHORTs fit, while three take 6
    // bytes and turn the field into an offset.
    if (entry.valueLength <= 4) {
        entry.valueOffset = fieldPosition;
        return entry;
    }
    entry.valueOffset = view().u32(fieldPosition, order_);
    // The first comparison guards the subtraction in the second. In a stream of 100 bytes, an
    // 8-byte value fits at offset 92 and fails at 93.
    if (entry.valueOffset > size || size - entry.valueOffset < entry.valueLength) {
        return metadataFailure(MetadataError::shortTagValue);
    }
    return entry;
}

Result<Directory> TiffStream::readDirectory(std::uint64_t offset) const {
    const std::uint64_t size = bytes_.size();
    if (auto cause = shortfall(offset, 2, size); !cause.empty()) {
        return metadataFailure(MetadataError::ifdCountRead, {cause});
    }
    // A count of 0x8000 or more reads as negative: such a directory holds no entries.
    const auto storedCount = static_cast<std::int16_t>(view().u16(offset, order_));
    const std::uint64_t entryCount = storedCount > 0 ? static_cast<std::uint64_t>(storedCount) : 0;

    Directory directory;
    std::uint64_t position = offset + 2;
    // Reserving is safe only for entries that are actually there; a cut-off directory fails below.
    const std::uint64_t present = position < size ? (size - position) / entrySize : 0;
    directory.entries.reserve(std::min(entryCount, present));
    for (std::uint64_t i = 0; i < entryCount; ++i, position += entrySize) {
        auto entry = readEntry(position);
        if (!entry) return std::unexpected(entry.error());
        directory.entries.push_back(*entry);
    }
    // The next offset follows the last entry directly: with 3 entries in a directory at 8, it lies
    // at 8 + 2 + 36 = 46. Without these four bytes the directory fails, even when its entries were
    // all read.
    if (auto cause = shortfall(position, 4, size); !cause.empty()) {
        return metadataFailure(MetadataError::nextIfdOffsetRead, {cause});
    }
    directory.nextOffset = static_cast<std::int32_t>(view().u32(position, order_));
    return directory;
}

Result<std::vector<Directory>> TiffStream::readMainChain() const {
    std::vector<Directory> feeding;
    VisitedOffsets visited(bytes_.size());
    std::uint64_t entriesRead = 0;
    std::int32_t offset = firstOffset_;
    while (offset != 0) {
        if (offset < 0) return metadataFailure(MetadataError::seekToIfd);
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return metadataFailure(MetadataError::seekAfterEof);
        auto directory = readDirectory(static_cast<std::uint64_t>(offset));
        if (!directory) return std::unexpected(directory.error());
        // The total is checked after a whole directory has been read. One directory has at most
        // 32767 entries, so the bound is overshot by no more than that.
        entriesRead += directory->entries.size();
        if (entriesRead > maxChainEntries) {
            return metadataFailure(MetadataError::tooManyChainEntries, {std::to_string(maxChainEntries)});
        }
        // Marking before the test also catches a directory that names itself as the next one.
        // Offset 0 is never marked, since the loop ends on it, so the normal end of the chain is
        // not taken for a repeat.
        visited.mark(static_cast<std::uint64_t>(offset));
        if (visited.contains(directory->nextOffset)) return metadataFailure(MetadataError::recursiveIfd);
        offset = directory->nextOffset;
        // The move comes after the last use of nextOffset. Later directories are dropped, but a
        // fault in one of them still fails the whole chain.
        if (feeding.size() < 2) feeding.push_back(std::move(*directory));
    }
    return feeding;
}

// The value's bytes are copied only at this point, and each call copies and decodes them again.
TagValue TiffStream::tagValue(const EntryLocation& entry) const {
    return decodeTagValue(entry.tagId, entry.fieldType, entry.count, valueBytes(entry), order_);
}

}  // namespace photocap::metadata
