#include "imaging/caption/captions.hpp"

#include <cstdint>

#include <algorithm>

#include "imaging/caption/add_label.hpp"
#include "imaging/caption/glyph_scaling.hpp"
#include "imaging/caption/scaled_font.hpp"
#include "utf8.hpp"

namespace photocap::imaging {
namespace {

constexpr std::int64_t fontSize = 96;
constexpr std::int64_t leftMargin = 32;
constexpr std::int64_t bottomMargin = 32;
constexpr std::int64_t lineHeight = 102;

// U+0192 LATIN SMALL LETTER F WITH HOOK, the aperture and focal length sign.
constexpr std::string_view hookedF = "\xC6\x92";

// How far above its baseline a line's glyph images reach, in rows; nothing for a line that draws
// nothing.
std::optional<std::int64_t> lineAscent(ScaledFont& font, const Font& ttffont, std::string_view label) {
    std::optional<std::int64_t> ascent;
    for (std::size_t position = 0; position < label.size();) {
        if (const ScaledGlyph* glyph = font.glyph(ttffont.glyphIndex(nextCodePoint(label, position)))) {
            const std::int64_t top = ScaledFont::topRow(*glyph, 0);
            if (top != INT64_MAX) ascent = std::max(ascent.value_or(INT64_MIN), -top);
        }
    }
    return ascent;
}

}  // namespace

std::uint64_t captionReach(const Font& ttffont, const CaptionTexts& texts) {
    if (ttffont.unitsPerEm() == 0) return 0;  // draws nothing
    const std::optional<std::int32_t> scale = fontScale(fontSize);
    auto rasterizer = GlyphRasterizer::create();
    if (!scale || !rasterizer) return UINT64_MAX;
    // The baselines lie whole pixels above the bottom edge, so every glyph image sits the same
    // number of rows above it on a canvas of any height.
    std::int64_t reach = 0;
    for (std::size_t line = 0; line < texts.size(); ++line) {
        ScaledFont font(ttffont, *scale, *rasterizer);
        const std::int64_t baselineHeight = bottomMargin + lineHeight * static_cast<std::int64_t>(line);
        if (const auto ascent = lineAscent(font, ttffont, texts[line])) reach = std::max(reach, baselineHeight + *ascent);
    }
    return static_cast<std::uint64_t>(reach);
}

std::string TrimString(std::string_view s) {
    if (s.size() < 2) return {};
    return std::string(s.substr(1, s.size() - 2));
}

CaptionTexts captionTexts(const CaptionFields& fields) {
    std::string focalLength(hookedF);
    focalLength.append("'   ").append(fields.focalLengthIn35mmFilm).append("mm");
    std::string aperture(hookedF);
    aperture.append("    ").append(TrimString(fields.fNumber));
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
        addLabel(img, ttffont, fontSize, leftMargin, bottomMargin, static_cast<std::int64_t>(line),
                 lineHeight, texts[line]);
    }
}

}  // namespace photocap::imaging
