/*
 * Extracts the TIFF stream from an input, choosing among three ways by its first four bytes. These
 * are only peeked at, so the chosen reader still starts at the first byte. A TIFF file and a raw
 * EXIF block share the size-limited read to the end, while other inputs are searched for a
 * segment. Nothing is ever reread: a choice that proves wrong ends in an error, not in a try of
 * another way.
 */
#include "metadata/tiff_stream_input.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "metadata/buffered_input.hpp"
#include "metadata/metadata_errors.hpp"
#include "metadata/quoted_text.hpp"
#include "byte_view.hpp"

namespace photocap::metadata {
namespace {

// Each header is a byte order mark and the number 42 in that order, the same four bytes that
// TiffStream::open checks first.
constexpr std::array<std::uint8_t, 4> littleEndianTiffHeader{0x49, 0x49, 0x2A, 0x00};
constexpr std::array<std::uint8_t, 4> bigEndianTiffHeader{0x4D, 0x4D, 0x00, 0x2A};
constexpr std::array<std::uint8_t, 4> exifLetters{'E', 'x', 'i', 'f'};
constexpr std::array<std::uint8_t, 6> exifHeader{'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t markerPrefix = 0xFF;
constexpr std::uint8_t app1Marker = 0xE1;

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::unexpected<Error> failReadingHeader(std::size_t got, std::string_view cause) {
    return metadataFailure(MetadataError::headerRead, {std::to_string(got), cause});
}

// What is read is appended to start, which then becomes the result. Both failures are wrapped in
// the decodeFailed text.
Result<std::vector<std::uint8_t>> readRestWhole(BufferedInput& input, std::vector<std::uint8_t> start) {
    auto rest = input.appendRest(start, maxTiffStreamBytes);
    if (!rest) return metadataFailure(MetadataError::decodeFailed, {metadataErrorText(MetadataError::couldNotReadData)});
    if (*rest == BufferedInput::RestRead::tooLarge) {
        // The shift turns bytes into MiB, so the limit of 64 << 20 is shown as 64.
        const std::string limit = metadataErrorText(MetadataError::streamTooLarge, {std::to_string(maxTiffStreamBytes >> 20)});
        return metadataFailure(MetadataError::decodeFailed, {limit});
    }
    return start;
}

Result<std::vector<std::uint8_t>> readRawExifBlock(BufferedInput& input) {
    std::array<std::uint8_t, exifHeader.size()> header{};
    auto got = input.readFull(header);
    // The peek matched only the four letters; the two zero bytes after them are checked here.
    // "Exif" followed by anything else is thus an error and does not start a segment search.
    if (!got || *got < header.size()) return metadataFailure(MetadataError::rawHeaderReadError);
    if (header != exifHeader) {
        return metadataFailure(MetadataError::unexpectedRawHeader, {quotedText(asText(header)), quotedText(asText(exifHeader))});
    }
    // The six header bytes are consumed by now, so the result begins at the TIFF header, from
    // which its offsets count.
    return readRestWhole(input, {});
}

// Walks the input for the first 0xFF 0xE1 pair, wherever it lies, and returns that segment's
// payload. Marker structure is deliberately not followed: in 0xFF 0xFF 0xE1 the second 0xFF is
// taken as the byte after the first, so that pair is not seen.
Result<std::vector<std::uint8_t>> findSegmentPayload(BufferedInput& input) {
    const auto endOfInput = [] { return metadataFailure(MetadataError::eof); };
    for (;;) {
        // Three outcomes are kept apart: a read error is passed on as it is, an empty answer means
        // the end of the input, and otherwise the next byte is the one after the 0xFF.
        auto found = input.skipPast(markerPrefix);
        if (!found) return std::unexpected(found.error());
        if (!*found) return endOfInput();
        auto marker = input.nextByte();
        if (!marker) return std::unexpected(marker.error());
        if (!*marker) return endOfInput();
        if (**marker != app1Marker) continue;

        std::array<std::uint8_t, 2> lengthBytes{};
        for (auto& byte : lengthBytes) {
            auto next = input.nextByte();
            if (!next) return std::unexpected(next.error());
            if (!*next) return endOfInput();
            byte = **next;
        }
        // The length includes its own two bytes: 10 announces 8 bytes of payload.
        const std::size_t length = ByteView(lengthBytes).u16(0);
        if (length == 2) continue;  // an empty segment: keep searching
        // Lengths 0 and 1 would wrap in the subtraction below. The empty payload returned for them
        // lacks the EXIF header, so the caller fails with noIntroMarker.
        if (length < 2) return std::vector<std::uint8_t>{};

        std::vector<std::uint8_t> payload(length - 2);
        auto got = input.readFull(payload);
        if (!got) return std::unexpected(got.error());
        if (*got < payload.size()) return endOfInput();
        return payload;
    }
}

// The first segment with a payload decides: when it does not begin with the EXIF header, the read
// fails, even if a later segment would.
Result<std::vector<std::uint8_t>> readSegmentTiffStream(BufferedInput& input) {
    auto payload = findSegmentPayload(input);
    if (!payload) return std::unexpected(payload.error());
    if (!startsWith(*payload, exifHeader)) return metadataFailure(MetadataError::noIntroMarker);
    // The test above has shown that at least six bytes are there, so the range to erase lies
    // within the payload.
    payload->erase(payload->begin(), payload->begin() + exifHeader.size());
    return payload;
}

}  // namespace

Result<std::vector<std::uint8_t>> readTiffStream(ByteSource& source) {
    BufferedInput input(source);
    auto header = input.peek(4);
    if (!header) return failReadingHeader(input.available(), header.error().text);
    // No byte at all gives the eof text, one to three bytes give unexpectedEof, and the number
    // found goes into the message.
    if (header->size() < 4) return failReadingHeader(header->size(), metadataErrorText(header->empty() ? MetadataError::eof : MetadataError::unexpectedEof));

    if (startsWith(*header, littleEndianTiffHeader) || startsWith(*header, bigEndianTiffHeader)) {
        return readRestWhole(input, {});
    }
    if (startsWith(*header, exifLetters)) return readRawExifBlock(input);
    return readSegmentTiffStream(input);
}

}  // namespace photocap::metadata
