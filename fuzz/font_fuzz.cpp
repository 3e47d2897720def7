// Fuzzes the TrueType parser and everything drawing reaches through it: the cmap, hmtx and kern
// lookups, glyph outline decoding, scaling, rasterisation and compositing with clipping.

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/caption/add_label.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace photocap::imaging;
    auto font = parseFont(std::vector<std::uint8_t>(data, data + size));
    if (!font) return 0;

    // The first glyphs by index, so that compound glyphs no code point maps are decoded too.
    for (GlyphIndex glyph = 0; glyph < 16; ++glyph) (void)font->loadGlyph(glyph);

    Canvas canvas = Canvas::allocateChecked(64, 40);
    std::memset(canvas.data(), 0, canvas.sizeBytes());
    // Digits, letters, U+0192, U+FFFD and an invalid byte; a second line at a larger size that
    // hangs over the left and top edges.
    addLabel(canvas, *font, {.fontSize = 12, .x = 2, .y = 4, .lineHeight = 14}, 0, "0123456789 AaZz\xC6\x92\xEF\xBF\xBD\xFF");
    addLabel(canvas, *font, {.fontSize = 40, .x = -6, .y = 4, .lineHeight = 14}, 1, "\xC6\x92g0");
    return 0;
}
