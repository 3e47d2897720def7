#pragma once
// The seven caption lines of a photo: their texts and their drawing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

// The credit line, caption line 6.
inline constexpr std::string_view watermark = "RoVera  Brisol";

// The tag value texts exactly as the report prints them.
struct CaptionFields {
    std::string focalLengthIn35mmFilm, fNumber, iso, make, model, shootingTime, fileName;
};

using CaptionTexts = std::array<std::string, 7>;  // index = line number, 0 is the lowest

CaptionTexts captionTexts(const CaptionFields& fields);

// Draws line n with addLabel as line n of captionLayout (its baseline 32 + 102 n pixels above the
// bottom edge, starting 32 pixels from the left edge, at 96 points), lines 0 to 6 in this order.
void drawCaptions(Canvas& img, const Font& ttffont, const CaptionTexts& texts);

// How many rows up from the bottom edge drawCaptions can touch with these texts, whatever the
// canvas height (below 2^25 rows): the band of captionLayout's lines, from the glyphs placed as
// the drawing places them. The rows above stay as they were. UINT64_MAX when it cannot be told
// (the drawing itself then depends on state made at drawing time).
std::uint64_t captionReach(const Font& ttffont, const CaptionTexts& texts);

// s without its first and last byte (bytes, not characters): it strips the double quotes of a
// quoted tag value text. A text of fewer than two bytes has no quotes to strip and gives "".
std::string TrimString(std::string_view s);

}  // namespace photocap::imaging
