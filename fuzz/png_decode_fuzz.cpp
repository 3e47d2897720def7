// Any bytes behind a PNG signature: the decoder must fail with a text or give a picture that
// converts to a canvas of its size.
//
// Nearly every mutation breaks a chunk CRC, which would keep the fuzzer at the chunk layer, so
// three inputs in four have their CRCs recomputed first; the rest go in as they are.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_decode/png_decoder.hpp"

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void repairCrcs(std::vector<std::uint8_t>& file) {
    std::size_t at = 8;
    while (file.size() >= 12 && at <= file.size() - 12) {
        const std::uint32_t length = bigEndian32(&file[at]);
        if (length > file.size() - at - 12) return;
        const auto crc = static_cast<std::uint32_t>(crc32_z(0L, &file[at + 4], std::size_t{length} + 4));
        std::uint8_t* stored = &file[at + 8 + length];
        for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + std::size_t{length};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    if (size % 4 != 0) repairCrcs(file);
    auto picture = photocap::imaging::decodePng(file);
    if (!picture) {
        if (picture.error().text.empty()) std::abort();
        return 0;
    }
    photocap::imaging::Canvas canvas = photocap::imaging::imageToRGBA(std::move(*picture));
    // Premultiplied: no colour sample above its alpha. Reading every sample also shows a canvas
    // shorter than its size.
    const std::uint8_t* p = canvas.data();
    for (std::size_t i = 0; i + 3 < canvas.sizeBytes(); i += 4) {
        if (p[i] > p[i + 3] || p[i + 1] > p[i + 3] || p[i + 2] > p[i + 3]) std::abort();
    }
    return 0;
}
