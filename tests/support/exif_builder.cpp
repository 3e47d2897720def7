/*
 * Test directories are collected as tag entries with values already encoded in the stream's byte
 * order, then laid out and written as one TIFF stream, which can be wrapped into a JPEG segment.
 * Sub-directory pointers and offsets are worked out on copies when bytes or offsets are asked for,
 * so directories can be filled in any order and the stream built repeatedly. Placing and writing
 * are separate passes that must agree on sizes, because nothing compares the computed offsets with
 * the bytes written. Stored counts, lengths and offsets can be overridden to make malformed input.
 */
#include "support/exif_builder.hpp"

#include <bit>
#include <cstring>

namespace photocap::testing {
namespace {

// The span must not point into `out`, because growing the vector can move the bytes being read.
void append(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void appendBigEndian16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

Bytes TiffDirectory::encode16(std::uint16_t value) const {
    if (endian_ == Endian::little) return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// 0x01020304 becomes 04 03 02 01 in little-endian order (shifts 0, 8, 16, 24) and 01 02 03 04 in
// big-endian order.
Bytes TiffDirectory::encode32(std::uint32_t value) const {
    Bytes out(4);
    for (int i = 0; i < 4; ++i) {
        const int shift = endian_ == Endian::little ? 8 * i : 8 * (3 - i);
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
    return out;
}

// Leaves the entry's `field` unset, so that build() decides by the value's size whether to store
// it inline or by offset.
TiffDirectory& TiffDirectory::entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value) {
    entries_.push_back({tag, type, count, std::move(value), std::nullopt});
    return *this;
}

TiffDirectory& TiffDirectory::entryWithField(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                             std::uint32_t field) {
    entries_.push_back({tag, type, count, {}, field});
    return *this;
}

// The zero byte counts towards the size: "ACME" has count 5 and goes after the directory, while a
// text of three characters still fits into the field.
TiffDirectory& TiffDirectory::ascii(std::uint16_t tag, std::string_view text) {
    Bytes value = bytesOf(text);
    value.push_back(0);
    const auto count = static_cast<std::uint32_t>(value.size());
    return entry(tag, tiffType::ascii, count, std::move(value));
}

// The count is in values, not bytes: {200} has count 1 but two bytes, C8 00 in little-endian
// order.
TiffDirectory& TiffDirectory::shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values) {
    Bytes value;
    for (auto v : values) append(value, encode16(v));
    return entry(tag, tiffType::shortType, static_cast<std::uint32_t>(values.size()), std::move(value));
}

TiffDirectory& TiffDirectory::longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
    Bytes value;
    for (auto v : values) append(value, encode32(v));
    return entry(tag, tiffType::longType, static_cast<std::uint32_t>(values.size()), std::move(value));
}

// Each pair takes 8 bytes, numerator first, so even a single rational is stored after the
// directory.
TiffDirectory& TiffDirectory::rationals(std::uint16_t tag,
                                        std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values) {
    Bytes value;
    for (auto [n, d] : values) {
        append(value, encode32(n));
        append(value, encode32(d));
    }
    return entry(tag, tiffType::rational, static_cast<std::uint32_t>(values.size()), std::move(value));
}

TiffDirectory& TiffDirectory::srationals(std::uint16_t tag,
                                         std::initializer_list<std::pair<std::int32_t, std::int32_t>> values) {
    Bytes value;
    for (auto [n, d] : values) {
        // The casts keep the two's complement bits, so -1 is stored as FF FF FF FF.
        append(value, encode32(static_cast<std::uint32_t>(n)));
        append(value, encode32(static_cast<std::uint32_t>(d)));
    }
    return entry(tag, tiffType::srational, static_cast<std::uint32_t>(values.size()), std::move(value));
}

TiffDirectory& TiffDirectory::floats(std::uint16_t tag, std::initializer_list<float> values) {
    Bytes value;
    for (auto v : values) append(value, encode32(std::bit_cast<std::uint32_t>(v)));
    return entry(tag, tiffType::floatType, static_cast<std::uint32_t>(values.size()), std::move(value));
}

TiffDirectory& TiffDirectory::doubles(std::uint16_t tag, std::initializer_list<double> values) {
    Bytes value;
    for (auto v : values) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        const auto high = static_cast<std::uint32_t>(bits >> 32);
        const auto low = static_cast<std::uint32_t>(bits);
        // The two halves must swap along with the bytes inside them. 1.0 has the high half
        // 3FF00000 and the low half 0: big-endian starts with 3F F0, little-endian ends with F0
        // 3F.
        append(value, encode32(endian_ == Endian::little ? low : high));
        append(value, encode32(endian_ == Endian::little ? high : low));
    }
    return entry(tag, tiffType::doubleType, static_cast<std::uint32_t>(values.size()), std::move(value));
}

// Only the written number changes. The layout still reserves 12 bytes for each real entry, so
// offsets stay as they were.
TiffDirectory& TiffDirectory::storedEntryCount(std::uint16_t count) {
    storedEntryCount_ = count;
    return *this;
}

TiffDirectory& TiffDirectory::nextOffset(std::uint32_t offset) {
    nextOffset_ = offset;
    return *this;
}

bool TiffDirectory::holds(std::uint16_t tag) const {
    for (const auto& e : entries_) {
        if (e.tag == tag) return true;
    }
    return false;
}

// A deque keeps references to its elements valid when it grows at the end, so a directory obtained
// earlier can still be filled after a later one is created.
TiffDirectory& TiffBuilder::chained(std::size_t index) {
    while (chain_.size() <= index) chain_.emplace_back(endian_);
    return chain_[index];
}

// Later calls return the same directory. Once created it is written and pointed to even if it
// stays empty.
TiffDirectory& TiffBuilder::exif() {
    if (!exif_) exif_.emplace(endian_);
    return *exif_;
}

TiffDirectory& TiffBuilder::gps() {
    if (!gps_) gps_.emplace(endian_);
    return *gps_;
}

TiffDirectory& TiffBuilder::interoperability() {
    exif();  // its pointer lives in the Exif sub-directory
    if (!interoperability_) interoperability_.emplace(endian_);
    return *interoperability_;
}

TiffBuilder& TiffBuilder::firstOffset(std::uint32_t offset) {
    firstOffset_ = offset;
    return *this;
}

// The pointer entries must be in place before offsets are computed, since each one lengthens its
// parent by 12 bytes and moves everything behind it. Their values are therefore filled in last.
TiffBuilder::Layout TiffBuilder::layout() const {
    Layout layout;
    auto& dirs = layout.directories;
    dirs.push_back(ifd0_);
    dirs.insert(dirs.end(), chain_.begin(), chain_.end());
    layout.chainLength = dirs.size();

    struct PointerFix {
        std::size_t parent, entry, child;
    };
    std::vector<PointerFix> fixes;
    // Parents and entries are remembered by index, because later additions to the vectors can move
    // their elements.
    const auto addSubDirectory = [&](const std::optional<TiffDirectory>& child, std::size_t parent,
                                     std::uint16_t pointerTag) -> std::optional<std::size_t> {
        if (!child) return std::nullopt;
        dirs.push_back(*child);
        const std::size_t index = dirs.size() - 1;
        // A pointer entry supplied by the test keeps its own value, even a wrong one. The child is
        // laid out all the same, but nothing is patched to lead to it.
        if (!dirs[parent].holds(pointerTag)) {
            dirs[parent].entryWithField(pointerTag, tiffType::longType, 1, 0);
            fixes.push_back({parent, dirs[parent].entries_.size() - 1, index});
        }
        return index;
    };
    layout.exifIndex = addSubDirectory(exif_, 0, tiffTag::exifPointer);
    layout.gpsIndex = addSubDirectory(gps_, 0, tiffTag::gpsPointer);
    if (layout.exifIndex) addSubDirectory(interoperability_, *layout.exifIndex, tiffTag::interoperabilityPointer);

    // With "ACME", "ACME C10" and an Exif pointer, IFD0 takes 2 + 36 + 4 = 42 bytes and its values
    // 5 + 9, so the Exif directory starts at 8 + 56 = 64. Values are packed without padding, so
    // odd offsets occur.
    std::uint32_t position = ifd0Offset;
    for (const auto& dir : dirs) {
        layout.offsets.push_back(position);
        position += static_cast<std::uint32_t>(2 + 12 * dir.entries_.size() + 4);
        for (const auto& e : dir.entries_) {
            // This condition must match the branches in build(), or every later directory ends up
            // away from its computed offset.
            if (!e.field && e.value.size() > 4) position += static_cast<std::uint32_t>(e.value.size());
        }
    }
    for (const auto& fix : fixes) dirs[fix.parent].entries_[fix.entry].field = layout.offsets[fix.child];
    return layout;
}

// Computed afresh on each call, so entries added to an earlier directory afterwards make the
// result stale. It is 0 when there is no Exif directory.
std::uint32_t TiffBuilder::offsetOfExif() const {
    const auto l = layout();
    return l.exifIndex ? l.offsets[*l.exifIndex] : 0;
}

std::uint32_t TiffBuilder::offsetOfGps() const {
    const auto l = layout();
    return l.gpsIndex ? l.offsets[*l.gpsIndex] : 0;
}

Bytes TiffBuilder::build() const {
    const Layout l = layout();
    const TiffDirectory& first = l.directories[0];
    Bytes out = endian_ == Endian::little ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    append(out, first.encode16(42));
    // An override changes the header only; IFD0 is still written at offset 8.
    append(out, first.encode32(firstOffset_.value_or(ifd0Offset)));

    for (std::size_t i = 0; i < l.directories.size(); ++i) {
        const TiffDirectory& dir = l.directories[i];
        const std::uint32_t start = l.offsets[i];
        append(out, dir.encode16(dir.storedEntryCount_.value_or(static_cast<std::uint16_t>(dir.entries_.size()))));
        // Uses the real number of entries, not the stored one, because that many are written
        // below.
        std::uint32_t valuePosition = start + static_cast<std::uint32_t>(2 + 12 * dir.entries_.size() + 4);
        // Values are held back until the next-directory offset is written, since they belong
        // behind it.
        Bytes values;
        for (const auto& e : dir.entries_) {
            append(out, dir.encode16(e.tag));
            append(out, dir.encode16(e.type));
            append(out, dir.encode32(e.count));
            if (e.field) {
                append(out, dir.encode32(*e.field));
            } else if (e.value.size() <= 4) {
                Bytes field = e.value;
                // The padding goes behind the value in both byte orders: a big-endian short of 200
                // gives 00 C8 00 00.
                field.resize(4, 0);
                append(out, field);
            } else {
                append(out, dir.encode32(valuePosition));
                append(values, e.value);
                valuePosition += static_cast<std::uint32_t>(e.value.size());
            }
        }
        // The last chained directory and the sub-directories end with 0 unless the test overrides
        // it.
        const bool inChain = i < l.chainLength;
        const std::uint32_t next = inChain && i + 1 < l.chainLength ? l.offsets[i + 1] : 0;
        append(out, dir.encode32(dir.nextOffset_.value_or(next)));
        append(out, values);
    }
    return out;
}

// Offsets inside the TIFF stream count from its own first byte, so these six bytes do not shift
// them.
Bytes exifBlock(std::span<const std::uint8_t> tiff) {
    Bytes out{'E', 'x', 'i', 'f', 0, 0};
    append(out, tiff);
    return out;
}

JpegBuilder::JpegBuilder(bool startOfImage) {
    if (startOfImage) bytes_ = {0xFF, 0xD8};
}

JpegBuilder& JpegBuilder::segmentWithLength(std::uint8_t marker, std::uint16_t length,
                                            std::span<const std::uint8_t> payload) {
    bytes_.push_back(0xFF);
    bytes_.push_back(marker);
    // JPEG lengths are big-endian whatever byte order the TIFF stream inside uses.
    appendBigEndian16(bytes_, length);
    append(bytes_, payload);
    return *this;
}

JpegBuilder& JpegBuilder::segment(std::uint8_t marker, std::span<const std::uint8_t> payload) {
    // The length counts its own two bytes. A payload above 65533 bytes would wrap it, as 65534 + 2
    // becomes 0.
    return segmentWithLength(marker, static_cast<std::uint16_t>(payload.size() + 2), payload);
}

JpegBuilder& JpegBuilder::exif(std::span<const std::uint8_t> tiff) { return segment(0xE1, exifBlock(tiff)); }

JpegBuilder& JpegBuilder::bytes(std::span<const std::uint8_t> more) {
    append(bytes_, more);
    return *this;
}

// The default `drop` of 0 matches none of the tags, so all are written. The aperture 28/10 reads
// as 2.8.
Bytes fullTiff(std::uint16_t drop, Endian endian, std::string_view shot) {
    TiffBuilder tiff(endian);
    auto& ifd0 = tiff.ifd0();
    if (drop != tiffTag::make) ifd0.ascii(tiffTag::make, "ACME");
    if (drop != tiffTag::model) ifd0.ascii(tiffTag::model, "ACME C10");
    auto& exif = tiff.exif();
    if (drop != tiffTag::dateTimeOriginal) exif.ascii(tiffTag::dateTimeOriginal, shot);
    if (drop != tiffTag::fNumber) exif.rationals(tiffTag::fNumber, {{28, 10}});
    if (drop != tiffTag::isoSpeedRatings) exif.shorts(tiffTag::isoSpeedRatings, {200});
    if (drop != tiffTag::focalLengthIn35mmFilm) exif.shorts(tiffTag::focalLengthIn35mmFilm, {50});
    return tiff.build();
}

// No end-of-image marker is added; it has to come with the trailing bytes if a test needs one.
Bytes jpegWithExif(std::span<const std::uint8_t> tiff, std::span<const std::uint8_t> trailing) {
    return JpegBuilder().exif(tiff).bytes(trailing).build();
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace photocap::testing
