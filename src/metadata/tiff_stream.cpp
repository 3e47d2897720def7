#include "metadata/tiff_stream.hpp"

#include <string>

#include "metadata/byte_order_reading.hpp"
#include "metadata/field_type_traits.hpp"
#include "metadata/tag_value_decoding.hpp"

namespace photocap::metadata {
namespace {

constexpr std::uint64_t entrySize = 12;

// Why an item of `size` bytes at `position` cannot be read, or an empty text when it can.
std::string_view shortfall(std::uint64_t position, std::uint64_t size, std::uint64_t streamSize) {
    if (position >= streamSize) return "EOF";
    if (streamSize - position < size) return "unexpected EOF";
    return {};
}

std::unexpected<Error> failWithCause(std::string_view what, std::string_view cause) {
    std::string text(what);
    text.append(cause);
    return fail(std::move(text));
}

// Marks the offsets of the directories read so far; a bit per stream byte bounds the cost by the
// stream's size however long the chain is.
class VisitedOffsets {
public:
    explicit VisitedOffsets(std::size_t streamSize) : seen_(streamSize) {}
    void mark(std::uint64_t offset) { seen_[offset] = true; }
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
        return fail("tiff: could not read tiff byte order");
    }
    if (bytes.size() < 4 || readUnsigned16(&bytes[2], order) != 42) {
        return fail("tiff: could not find special tiff marker");
    }
    if (bytes.size() < 8) return fail("tiff: could not read offset to first IFD");
    const auto firstOffset = static_cast<std::int32_t>(readUnsigned32(&bytes[4], order));
    return TiffStream(std::move(bytes), order, firstOffset);
}

Result<EntryLocation> TiffStream::readEntry(std::uint64_t position) const {
    const std::uint64_t size = bytes_.size();
    if (auto cause = shortfall(position, 2, size); !cause.empty()) {
        return failWithCause("tiff: tag id read failed: ", cause);
    }
    if (auto cause = shortfall(position + 2, 2, size); !cause.empty()) {
        return failWithCause("tiff: tag type read failed: ", cause);
    }
    if (auto cause = shortfall(position + 4, 4, size); !cause.empty()) {
        return failWithCause("tiff: tag component count read failed: ", cause);
    }
    EntryLocation entry;
    entry.tagId = readUnsigned16(&bytes_[position], order_);
    entry.fieldType = readUnsigned16(&bytes_[position + 2], order_);
    entry.count = readUnsigned32(&bytes_[position + 4], order_);
    if (entry.count == 0xFFFFFFFF) return fail("invalid Count offset in tag");

    // At most 8 × (2^32 - 2): no overflow in 64 bits.
    entry.valueLength = std::uint64_t{bytesPerValue(entry.fieldType)} * entry.count;
    if (entry.valueLength == 0) return fail("zero length tag value");

    const std::uint64_t fieldPosition = position + 8;
    if (auto cause = shortfall(fieldPosition, 4, size); !cause.empty()) {
        return failWithCause("tiff: tag offset read failed: ", cause);
    }
    if (entry.valueLength <= 4) {
        entry.valueOffset = fieldPosition;
        return entry;
    }
    entry.valueOffset = readUnsigned32(&bytes_[fieldPosition], order_);
    if (entry.valueOffset > size || size - entry.valueOffset < entry.valueLength) {
        return fail("tiff: short read of tag value");
    }
    return entry;
}

Result<Directory> TiffStream::readDirectory(std::uint64_t offset) const {
    const std::uint64_t size = bytes_.size();
    if (auto cause = shortfall(offset, 2, size); !cause.empty()) {
        return failWithCause("tiff: failed to read IFD tag count: ", cause);
    }
    // A count of 0x8000 or more reads as negative: such a directory holds no entries.
    const auto storedCount = static_cast<std::int16_t>(readUnsigned16(&bytes_[offset], order_));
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
    if (auto cause = shortfall(position, 4, size); !cause.empty()) {
        return failWithCause("tiff: falied to read offset to next IFD: ", cause);
    }
    directory.nextOffset = static_cast<std::int32_t>(readUnsigned32(&bytes_[position], order_));
    return directory;
}

Result<std::vector<Directory>> TiffStream::readMainChain() const {
    std::vector<Directory> feeding;
    VisitedOffsets visited(bytes_.size());
    std::uint64_t entriesRead = 0;
    std::int32_t offset = firstOffset_;
    while (offset != 0) {
        if (offset < 0) return fail("tiff: seek to IFD failed");
        if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return fail("tiff: seek offset after EOF");
        auto directory = readDirectory(static_cast<std::uint64_t>(offset));
        if (!directory) return std::unexpected(directory.error());
        entriesRead += directory->entries.size();
        if (entriesRead > maxChainEntries) {
            return fail("tiff: more than " + std::to_string(maxChainEntries) + " entries in the IFD chain");
        }
        visited.mark(static_cast<std::uint64_t>(offset));
        if (visited.contains(directory->nextOffset)) return fail("tiff: recursive IFD");
        offset = directory->nextOffset;
        if (feeding.size() < 2) feeding.push_back(std::move(*directory));
    }
    return feeding;
}

TagValue TiffStream::tagValue(const EntryLocation& entry) const {
    return decodeTagValue(entry.tagId, entry.fieldType, entry.count, valueBytes(entry), order_);
}

}  // namespace photocap::metadata
