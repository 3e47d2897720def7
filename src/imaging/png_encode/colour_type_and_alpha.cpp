#include "imaging/png_encode/colour_type_and_alpha.hpp"

#include <array>
#include <cstring>

namespace photocap::imaging {
namespace {

// straightTable[a * 256 + c]: a lookup costs far less than three divisions per pixel. Row 255 is
// the identity and row 0 all zeros, so one formula serves every pixel, without a branch.
struct StraightTable {
    std::array<std::uint8_t, 256 * 256> samples{};
    StraightTable() {
        for (unsigned a = 1; a < 256; ++a) {
            for (unsigned c = 0; c < 256; ++c) {
                const unsigned v = (c * 65535u / a) / 256u;
                samples[a * 256 + c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
            }
        }
    }
};

const StraightTable& straightTable() {
    static const StraightTable table;
    return table;
}

}  // namespace

bool allOpaque(std::span<const std::uint8_t> rgbaPixels) {
    // Reading whole pixels as words lets the loop vectorise; in every byte order the AND of all
    // pixels has an all-ones alpha byte exactly when every alpha is 255.
    constexpr std::size_t chunkPixels = 16384;
    const std::size_t pixels = rgbaPixels.size() / 4;
    const std::uint8_t* bytes = rgbaPixels.data();
    for (std::size_t begin = 0; begin < pixels; begin += chunkPixels) {
        const std::size_t end = begin + chunkPixels < pixels ? begin + chunkPixels : pixels;
        std::uint32_t all = 0xFFFFFFFFu;
        for (std::size_t i = begin; i < end; ++i) {
            std::uint32_t word;
            std::memcpy(&word, bytes + 4 * i, 4);
            all &= word;
        }
        std::uint8_t alphaOfAll;
        std::memcpy(&alphaOfAll, reinterpret_cast<const std::uint8_t*>(&all) + 3, 1);
        if (alphaOfAll != 0xFF) return false;
    }
    return true;
}

std::uint8_t straightSample(std::uint8_t c, std::uint8_t alpha) {
    return straightTable().samples[std::size_t{alpha} * 256 + c];
}

void convertPixels(PngColourType type, const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* out) {
    if (type == PngColourType::truecolour) {
        for (std::size_t i = 0; i < pixels; ++i) {
            out[3 * i + 0] = rgba[4 * i + 0];
            out[3 * i + 1] = rgba[4 * i + 1];
            out[3 * i + 2] = rgba[4 * i + 2];
        }
        return;
    }
    const std::uint8_t* table = straightTable().samples.data();
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t alpha = rgba[4 * i + 3];
        const std::uint8_t* row = table + std::size_t{alpha} * 256;
        out[4 * i + 0] = row[rgba[4 * i + 0]];
        out[4 * i + 1] = row[rgba[4 * i + 1]];
        out[4 * i + 2] = row[rgba[4 * i + 2]];
        out[4 * i + 3] = alpha;
    }
}

}  // namespace photocap::imaging
