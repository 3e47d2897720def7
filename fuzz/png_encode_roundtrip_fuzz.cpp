// Round trip: a canvas made from the input, our PNG in memory, libspng's decode, and the same
// pixels back, straightened as the writer does. Two writers with different thread counts must
// also write the same bytes.
//
// Input: width (2 bytes), height (2 bytes), flags (1 byte), then sample bytes, repeated to fill
// the canvas so that small inputs still make pictures of several deflate blocks. Sides stay small
// unless flag 4 asks for large ones, which keeps most runs fast.

#include <spng.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "byte_stream.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "imaging/picture/canvas.hpp"

namespace {

using photocap::Result;
using photocap::imaging::Canvas;
using photocap::imaging::PngWriter;

// Up to 360 x 360 pixels: a stream of several 128 KiB blocks, yet quick to compress.
constexpr std::uint32_t maxLargeSide = 360;
constexpr std::uint32_t maxSmallSide = 40;

class MemorySink : public photocap::ByteSink {
public:
    Result<> write(std::span<const std::uint8_t> bytes) override {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return {};
    }
    std::vector<std::uint8_t> data;
};

std::uint8_t straightened(std::uint8_t c, std::uint8_t a) {
    if (a == 0) return 0;
    const unsigned v = (unsigned{c} * 65535u / a) / 256u;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

Canvas canvasFrom(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = data[4];
    const std::uint32_t maxSide = flags & 4 ? maxLargeSide : maxSmallSide;
    const std::uint32_t width = 1 + (std::uint32_t{data[0]} << 8 | data[1]) % maxSide;
    const std::uint32_t height = 1 + (std::uint32_t{data[2]} << 8 | data[3]) % maxSide;
    const std::uint8_t* samples = data + 5;
    const std::size_t sampleCount = size - 5;
    Canvas canvas = Canvas::allocateChecked(width, height);
    std::uint8_t* out = canvas.data();
    for (std::size_t i = 0; i < canvas.sizeBytes(); ++i) out[i] = sampleCount ? samples[i % sampleCount] : 0;
    for (std::size_t i = 0; i < canvas.sizeBytes(); i += 4) {
        if (flags & 1) out[i + 3] = 255;  // opaque: colour type 2
        if (flags & 2) {                  // a true premultiplied canvas, as the decoders make
            for (int k = 0; k < 3; ++k) out[i + k] = static_cast<std::uint8_t>(unsigned{out[i + k]} * out[i + 3] / 255);
        }
    }
    return canvas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    static PngWriter single(1);
    static PngWriter several(3);
    const Canvas canvas = canvasFrom(data, size);

    MemorySink png;
    if (!single.write(canvas, png)) std::abort();
    MemorySink again;
    if (!several.write(canvas, again)) std::abort();
    if (png.data != again.data) std::abort();

    spng_ctx* ctx = spng_ctx_new(0);
    std::size_t decodedSize = 0;
    if (spng_set_png_buffer(ctx, png.data.data(), png.data.size()) != 0) std::abort();
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &decodedSize) != 0) std::abort();
    std::vector<std::uint8_t> decoded(decodedSize);
    if (spng_decode_image(ctx, decoded.data(), decoded.size(), SPNG_FMT_RGBA8, 0) != 0) std::abort();
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx, &ihdr) != 0) std::abort();
    spng_ctx_free(ctx);

    if (ihdr.width != canvas.width() || ihdr.height != canvas.height()) std::abort();
    if (decoded.size() != canvas.sizeBytes()) std::abort();
    const std::uint8_t* in = canvas.data();
    bool opaque = true;
    for (std::size_t i = 0; i < decoded.size(); i += 4) {
        const std::uint8_t a = in[i + 3];
        opaque = opaque && a == 255;
        for (int k = 0; k < 3; ++k) {
            if (decoded[i + k] != straightened(in[i + k], a)) std::abort();
        }
        if (decoded[i + 3] != a) std::abort();
    }
    if (ihdr.color_type != (opaque ? 2 : 6) || ihdr.bit_depth != 8) std::abort();
    return 0;
}
