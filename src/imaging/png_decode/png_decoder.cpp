/*
 * Decodes a PNG held in memory by walking its chunks in file order up to IEND. decodePng checks
 * the signature, then ChunkWalk reads a chunk, hands it to the handler for its type and goes on at
 * the offset the handler returns; the first error ends the walk. The handlers share the stage,
 * which enforces the chunk order, and the header, palette and colour key that the image data is
 * decoded with. The picture is held back until IEND has passed, so a fault after the pixels still
 * fails the file.
 */
#include "imaging/png_decode/png_decoder.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "imaging/png_decode/image_data.hpp"
#include "imaging/png_decode/png_chunk.hpp"
#include "imaging/png_decode/png_decode_errors.hpp"
#include "imaging/png_decode/png_header.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "imaging/picture/png_signature.hpp"

namespace photocap::imaging {
namespace {

using namespace png;

// How far the chunk walk has come; the critical chunks may only appear in this order.
enum class Stage { start, seenIhdr, seenPlte, seenTrns, seenIdat, seenIend };

// Everything but the five chunks read here is skipped, once its CRC is verified.
Result<std::size_t> skipChunk(std::span<const std::uint8_t> file, const Chunk& chunk) {
    // Tested before the CRC, so a length of 2^31 is reported as such even when the file ends
    // first.
    if (chunk.length > maxChunkLength) return pngDecodeFailure(PngDecodeError::badChunkLength, {std::to_string(chunk.length)});
    return finishChunk(file, chunk);
}

// Judges order only. No branch accepts Stage::start or Stage::seenTrns, so a tRNS before IHDR or a
// second one is refused whatever the colour type.
bool transparencyMayFollow(Stage stage, ColourType colourType) {
    switch (colourType) {
        case ColourType::indexed: return stage == Stage::seenPlte;
        // PLTE is optional for truecolour, so tRNS may follow either chunk.
        case ColourType::truecolour:
        case ColourType::truecolourAlpha: return stage == Stage::seenIhdr || stage == Stage::seenPlte;
        default: return stage == Stage::seenIhdr;
    }
}

class ChunkWalk {
public:
    explicit ChunkWalk(std::span<const std::uint8_t> file) : file_(file) {}

    Result<Picture> run() {
        std::size_t offset = signature.size();
        // Each handler that succeeds moves the offset on by at least the 12 bytes of an empty
        // chunk, so the loop ends. Bytes after IEND are not read.
        while (stage_ != Stage::seenIend) {
            auto chunk = readChunk(file_, offset);
            if (!chunk) return pngDecodeFailure(PngDecodeError::unexpectedEof);
            auto next = take(*chunk);
            if (!next) return std::unexpected(next.error());
            offset = *next;
        }
        // IEND is accepted only after image data, and a failed decode has already returned, so
        // picture_ is set. It is moved out, so a walk runs once.
        return std::move(*picture_);
    }

private:
    // Handles one chunk and gives the offset of the next.
    Result<std::size_t> take(const Chunk& chunk) {
        switch (chunk.type) {
            case typeIHDR: return takeHeader(chunk);
            case typePLTE: return takePalette(chunk);
            case typeTRNS: return takeTransparency(chunk);
            case typeIDAT: return takeImageData(chunk);
            case typeIEND: return takeEnd(chunk);
            default: return skipChunk(file_, chunk);
        }
    }

    Result<std::size_t> takeHeader(const Chunk& chunk) {
        if (stage_ != Stage::start) return pngDecodeFailure(PngDecodeError::chunkOutOfOrder);
        stage_ = Stage::seenIhdr;
        auto header = parseImageHeader(file_, chunk);
        if (!header) return std::unexpected(header.error());
        header_ = *header;
        // The CRC comes after parsing here and in the next two handlers, so a fault found in the
        // contents is reported ahead of a wrong checksum.
        return finishChunk(file_, chunk);
    }

    Result<std::size_t> takePalette(const Chunk& chunk) {
        // Only IHDR may be the last critical chunk before it, which also refuses a second PLTE and
        // one after tRNS or IDAT.
        if (stage_ != Stage::seenIhdr) return pngDecodeFailure(PngDecodeError::chunkOutOfOrder);
        stage_ = Stage::seenPlte;
        if (auto ok = parsePalette(file_, chunk, header_, palette_); !ok) return std::unexpected(ok.error());
        return finishChunk(file_, chunk);
    }

    Result<std::size_t> takeTransparency(const Chunk& chunk) {
        if (!transparencyMayFollow(stage_, header_.colourType)) return pngDecodeFailure(PngDecodeError::chunkOutOfOrder);
        stage_ = Stage::seenTrns;
        if (auto ok = parseTransparency(file_, chunk, header_, palette_, key_); !ok) {
            return std::unexpected(ok.error());
        }
        return finishChunk(file_, chunk);
    }

    Result<std::size_t> takeImageData(const Chunk& chunk) {
        if (stage_ == Stage::seenIdat) return skipChunk(file_, chunk);  // after a complete stream
        // Indexed pixels need a palette, so IHDR alone is not enough for them; other colour types
        // may go straight from IHDR to IDAT.
        if (stage_ == Stage::start || (stage_ == Stage::seenIhdr && header_.colourType == ColourType::indexed)) {
            return pngDecodeFailure(PngDecodeError::chunkOutOfOrder);
        }
        stage_ = Stage::seenIdat;
        auto image = decodeImageData(file_, chunk, header_, palette_, key_);
        if (!image) return std::unexpected(image.error());
        picture_ = std::move(image->picture);
        // The stream may have run through several IDAT chunks, so the walk resumes after the one
        // it ended in, not after this chunk.
        return image->nextChunk;
    }

    Result<std::size_t> takeEnd(const Chunk& chunk) {
        if (stage_ != Stage::seenIdat) return pngDecodeFailure(PngDecodeError::chunkOutOfOrder);
        stage_ = Stage::seenIend;
        if (chunk.length != 0) return pngDecodeFailure(PngDecodeError::badIendLength);
        return finishChunk(file_, chunk);
    }

    std::span<const std::uint8_t> file_;
    Stage stage_ = Stage::start;
    ImageHeader header_;
    Palette palette_;
    ColourKey key_;
    std::optional<Picture> picture_;
};

}  // namespace

// The size is compared first because std::equal would read past the end of a file shorter than the
// signature.
Result<Picture> decodePng(std::span<const std::uint8_t> file) {
    // The caller recognised the file by this signature; a file without it is not ours to read.
    if (file.size() < signature.size() || !std::equal(signature.begin(), signature.end(), file.begin())) {
        return pictureFailure(PictureError::unknownFormat);
    }
    return ChunkWalk(file).run();
}

}  // namespace photocap::imaging
