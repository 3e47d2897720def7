#pragma once
// The PNG writer's files decoded by libspng, a decoder written apart from ours. The Windows build
// has no libspng: only the tests of the libspng lists include this.

#include <spng.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace photocap::imaging::pngtest {

struct Decoded {
    int colourType = -1;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA 8, whatever the file's colour type
};

// Decodes with libspng; nullopt when it refuses the file.
inline std::optional<Decoded> decodeWithSpng(const std::vector<std::uint8_t>& png) {
    spng_ctx* ctx = spng_ctx_new(0);
    Decoded decoded;
    bool ok = spng_set_png_buffer(ctx, png.data(), png.size()) == 0;
    spng_ihdr ihdr{};
    ok = ok && spng_get_ihdr(ctx, &ihdr) == 0;
    std::size_t size = 0;
    ok = ok && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        decoded.rgba.resize(size);
        ok = spng_decode_image(ctx, decoded.rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    if (!ok) return std::nullopt;
    decoded.colourType = ihdr.color_type;
    decoded.width = ihdr.width;
    decoded.height = ihdr.height;
    return decoded;
}

}  // namespace photocap::imaging::pngtest
