#include "imaging/caption/captions.hpp"

#include <cstdint>

#include "imaging/caption/add_label.hpp"

namespace photocap::imaging {
namespace {

constexpr std::int64_t fontSize = 96;
constexpr std::int64_t leftMargin = 32;
constexpr std::int64_t bottomMargin = 32;
constexpr std::int64_t lineHeight = 102;

// U+0192 LATIN SMALL LETTER F WITH HOOK, the aperture and focal length sign.
constexpr std::string_view hookedF = "\xC6\x92";

}  // namespace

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
