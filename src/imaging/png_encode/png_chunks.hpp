#pragma once
// The PNG file's framing: the signature and the chunks, each handed to the sink in one write once
// it is complete: length, type, data, CRC-32 over type and data.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "byte_stream.hpp"
#include "error.hpp"
#include "imaging/png_encode/colour_type_and_alpha.hpp"
#include "imaging/picture/png_signature.hpp"

namespace photocap::imaging {

// The image data goes into IDAT chunks of this many bytes; only the last may be shorter.
inline constexpr std::size_t idatChunkBytes = 32768;

Result<> writeChunk(ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data);

// IHDR: width, height, bit depth 8, the colour type, compression, filter and interlace method 0.
Result<> writeHeaderChunk(ByteSink& sink, std::uint32_t width, std::uint32_t height, PngColourType type);

// Cuts the zlib stream into IDAT chunks as it arrives, writing each one when it is full.
class IdatWriter {
public:
    explicit IdatWriter(ByteSink& sink);
    Result<> append(std::span<const std::uint8_t> bytes);
    // Writes what is left as the last chunk; nothing when the stream ended on a chunk boundary.
    Result<> finish();

private:
    Result<> writeFilled();

    static constexpr std::size_t dataOffset = 8;
    ByteSink& sink_;
    // Length and type, room for a full chunk's data, then its CRC: one write per chunk, no copy.
    std::unique_ptr<std::uint8_t[]> chunk_;
    std::size_t filled_ = 0;
};

}  // namespace photocap::imaging
