#pragma once
// Builds TIFF/EXIF byte streams and JPEG-style files in code, for tests that need EXIF fixtures.
//
//   TiffBuilder tiff(Endian::big);
//   tiff.ifd0().ascii(0x010F, "ACME").ascii(0x0110, "ACME C10");
//   tiff.exif().ascii(0x9003, "2021:05:22 14:03:11").shorts(0x8827, {200});
//   auto file = jpegWithExif(tiff.build(), pictureBytes);
//
// Layout: the 8-byte header, then IFD0 at offset 8, IFD1 and any further chained directories,
// then the Exif, GPS and Interoperability sub-directories, each directory directly followed by
// the values of its entries that do not fit into 4 bytes. Creating a sub-directory adds its
// pointer entry (LONG, count 1) at the end of its parent (IFD0 for Exif and GPS, the Exif
// sub-directory for Interoperability) unless the parent already holds an entry with that tag.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace photocap::testing {

using Bytes = std::vector<std::uint8_t>;

enum class Endian { little, big };

namespace tiffType {
inline constexpr std::uint16_t byte = 1, ascii = 2, shortType = 3, longType = 4, rational = 5, sbyte = 6,
                               undefined = 7, sshort = 8, slong = 9, srational = 10, floatType = 11,
                               doubleType = 12;
}  // namespace tiffType

namespace tiffTag {
inline constexpr std::uint16_t make = 0x010F, model = 0x0110, dateTime = 0x0132, fNumber = 0x829D,
                               isoSpeedRatings = 0x8827, dateTimeOriginal = 0x9003,
                               focalLengthIn35mmFilm = 0xA405, exifPointer = 0x8769, gpsPointer = 0x8825,
                               interoperabilityPointer = 0xA005;
}  // namespace tiffTag

class TiffDirectory {
public:
    explicit TiffDirectory(Endian endian) : endian_(endian) {}

    // The text and a terminating zero byte; count = text size + 1.
    TiffDirectory& ascii(std::uint16_t tag, std::string_view text);
    TiffDirectory& shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values);
    TiffDirectory& longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values);
    TiffDirectory& rationals(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values);
    TiffDirectory& srationals(std::uint16_t tag, std::initializer_list<std::pair<std::int32_t, std::int32_t>> values);
    TiffDirectory& floats(std::uint16_t tag, std::initializer_list<float> values);
    TiffDirectory& doubles(std::uint16_t tag, std::initializer_list<double> values);

    // Any type and count with the value bytes as given (already in the stream's byte order): at
    // most 4 bytes go into the entry's 4-byte field (zero-padded), more are written after the
    // directory with their offset in the field. Type and count need not agree with the bytes.
    TiffDirectory& entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value);
    // An entry whose 4-byte field is written as this number, e.g. an offset that points anywhere.
    TiffDirectory& entryWithField(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field);

    // Writes this entry count instead of the number of entries (the entries are still written).
    TiffDirectory& storedEntryCount(std::uint16_t count);
    // Writes this next-directory offset instead of the one the chain gives.
    TiffDirectory& nextOffset(std::uint32_t offset);

    bool holds(std::uint16_t tag) const;

    // The encoded forms, in this directory's byte order.
    Bytes encode16(std::uint16_t value) const;
    Bytes encode32(std::uint32_t value) const;

private:
    friend class TiffBuilder;
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        Bytes value;
        std::optional<std::uint32_t> field;
    };

    Endian endian_;
    std::vector<Entry> entries_;
    std::optional<std::uint16_t> storedEntryCount_;
    std::optional<std::uint32_t> nextOffset_;
};

class TiffBuilder {
public:
    explicit TiffBuilder(Endian endian = Endian::little) : endian_(endian), ifd0_(endian) {}

    TiffDirectory& ifd0() { return ifd0_; }
    // The directories after IFD0 in the main chain: chained(0) is IFD1. Asking for one creates
    // it and every one before it.
    TiffDirectory& chained(std::size_t index);
    TiffDirectory& ifd1() { return chained(0); }
    TiffDirectory& exif();
    TiffDirectory& gps();
    TiffDirectory& interoperability();

    // Writes this first-directory offset into the header instead of 8 (0 makes the chain empty).
    TiffBuilder& firstOffset(std::uint32_t offset);

    Bytes build() const;

    // Offsets of the directories as build() lays them out.
    static constexpr std::uint32_t ifd0Offset = 8;
    std::uint32_t offsetOfExif() const;
    std::uint32_t offsetOfGps() const;

private:
    struct Layout {
        std::vector<TiffDirectory> directories;  // IFD0, the chained ones, Exif, GPS, Interoperability
        std::vector<std::uint32_t> offsets;
        std::size_t chainLength = 0;
        std::optional<std::size_t> exifIndex, gpsIndex;
    };
    Layout layout() const;

    Endian endian_;
    TiffDirectory ifd0_;
    std::deque<TiffDirectory> chain_;
    std::optional<TiffDirectory> exif_, gps_, interoperability_;
    std::optional<std::uint32_t> firstOffset_;
};

// "Exif", two zero bytes and the TIFF stream: the payload of an EXIF segment, or a raw EXIF block.
Bytes exifBlock(std::span<const std::uint8_t> tiff);

class JpegBuilder {
public:
    // Starts with the start-of-image marker FF D8 unless told otherwise.
    explicit JpegBuilder(bool startOfImage = true);
    // 0xFF, the marker, the big-endian length (payload size + 2) and the payload (at most 65533 bytes).
    JpegBuilder& segment(std::uint8_t marker, std::span<const std::uint8_t> payload);
    // A segment with a length field as given, whatever the payload (for lengths 0, 1, 2 or lies).
    JpegBuilder& segmentWithLength(std::uint8_t marker, std::uint16_t length, std::span<const std::uint8_t> payload);
    // An APP1 segment holding exifBlock(tiff).
    JpegBuilder& exif(std::span<const std::uint8_t> tiff);
    JpegBuilder& bytes(std::span<const std::uint8_t> bytes);
    Bytes build() const { return bytes_; }

private:
    Bytes bytes_;
};

// FF D8, an APP1 segment with the TIFF stream, then the trailing bytes (e.g. a picture).
// A TIFF stream with the five report fields and a shooting time, as a camera of "ACME" writes
// them; `drop` leaves one tag out, `shot` is the DateTimeOriginal text.
Bytes fullTiff(std::uint16_t drop = 0, Endian endian = Endian::little,
               std::string_view shot = "2021:05:22 14:03:11");

Bytes jpegWithExif(std::span<const std::uint8_t> tiff, std::span<const std::uint8_t> trailing = {});

Bytes bytesOf(std::string_view text);

}  // namespace photocap::testing
