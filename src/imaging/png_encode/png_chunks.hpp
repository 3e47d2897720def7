#pragma once
// The PNG file's framing: the signature and the chunks (length, type, data, CRC-32 over type and
// data), handed to the sink only once complete.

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

// Cuts the zlib stream into IDAT chunks as it arrives and writes them a batch at a time: the
// system then takes the file in large pages. On a 12 MP photo, writing 1 MiB at once instead of
// each 32 KiB chunk cut the kernel's time in those writes from about 16 to 4 ms.
class IdatWriter {
public:
    // Full chunks written at once.
    static constexpr std::size_t chunksPerWrite = 32;

    explicit IdatWriter(ByteSink& sink);
    Result<> append(std::span<const std::uint8_t> bytes);
    // Writes what is left, the last chunk ending it; no chunk when the stream ended on a chunk
    // boundary.
    Result<> finish();

private:
    // Length and type before a chunk's data, its CRC after.
    static constexpr std::size_t headerBytes = 8;
    static constexpr std::size_t chunkBytes = headerBytes + idatChunkBytes + 4;
    // Frames the chunk being filled and, once the batch is full, writes it.
    Result<> closeChunk();
    Result<> writeBatch();

    ByteSink& sink_;
    // The chunks framed so far, then the one being filled: length and type, its data, its CRC.
    std::unique_ptr<std::uint8_t[]> batch_;
    std::size_t framed_ = 0;  // bytes of the chunks framed
    std::size_t filled_ = 0;  // data bytes of the chunk being filled
};

}  // namespace photocap::imaging
