/*
 * Builds the caption texts from the tag values, then measures or draws them. captionReach goes
 * through the same layout and glyph placement as drawCaptions but needs no canvas, so it can run
 * first. Its answer holds only if the drawing then gets the same font and texts.
 */
#include "imaging/caption/captions.hpp"

#include <cstdint>

#include <algorithm>

#include "imaging/caption/add_label.hpp"
#include "imaging/caption/caption_layout.hpp"
#include "imaging/caption/glyph_rasterizer.hpp"
#include "imaging/caption/glyph_scaling.hpp"
#include "imaging/caption/scaled_font.hpp"

namespace photocap::imaging {
namespace {

// U+0192 LATIN SMALL LETTER F WITH HOOK, the aperture and focal length sign.
constexpr std::string_view hookedF = "\xC6\x92";

}  // namespace

std::uint64_t captionReach(const Font& ttffont, const CaptionTexts& texts) {
    if (ttffont.unitsPerEm() == 0) return 0;  // draws nothing
    const std::optional<std::int32_t> scale = fontScale(captionLayout.fontSize);
    auto rasterizer = GlyphRasterizer::create();
    // The largest value claims all rows, so no row is taken as untouched when the glyphs cannot be
    // measured.
    if (!scale || !rasterizer) return UINT64_MAX;
    // The glyphs are placed as addLabel places them; the canvas height only moves the baselines,
    // so any height serves.
    std::int64_t reach = 0;
    for (std::size_t line = 0; line < texts.size(); ++line) {
        // The glyphs placed below point into this font, so they are used up before the iteration
        // ends.
        ScaledFont font(ttffont, *scale, *rasterizer);
        const auto offset = static_cast<std::int64_t>(line);
        const auto glyphs = placeGlyphs(font, ttffont, texts[line], lineStart(captionLayout, 0, offset));
        if (const auto lineTop = lineReach(captionLayout, offset, glyphs)) reach = std::max(reach, *lineTop);
    }
    // reach starts at 0 and only grows, so a line below the edge cannot turn into a huge unsigned
    // number here.
    return static_cast<std::uint64_t>(reach);
}

std::string TrimString(std::string_view s) {
    // An empty text must stop here: substr(1) would throw on it, and size() - 2 would wrap.
    if (s.size() < 2) return {};
    return std::string(s.substr(1, s.size() - 2));
}

CaptionTexts captionTexts(const CaptionFields& fields) {
    std::string focalLength(hookedF);
    focalLength.append("'   ").append(fields.focalLengthIn35mmFilm).append("mm");
    std::string aperture(hookedF);
    aperture.append("    ").append(TrimString(fields.fNumber));
    // The position in this list is the line number, so the focal length is lowest and the
    // watermark's baseline lies 6 * 102 = 612 pixels above it.
    return {
        std::move(focalLength),
        std::move(aperture),
        "ISO  " + fields.iso,
        TrimString(fields.make) + " " + TrimString(fields.model),
        fields.shootingTime,
        fields.fileName,
        std::string(watermark),
    };
}

void drawCaptions(Canvas& img, const Font& ttffont, const CaptionTexts& texts) {
    for (std::size_t line = 0; line < texts.size(); ++line) {
        addLabel(img, ttffont, captionLayout, static_cast<std::int64_t>(line), texts[line]);
    }
}

}  // namespace photocap::imaging
