#pragma once
// Drawing one line of text onto the canvas.

#include <cstdint>
#include <string_view>

#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

// Draws `label` (UTF-8) in the caption colour with its baseline at H - (y + offset * lineHeight),
// H being the canvas height, and the pen starting at x. Drawing cannot fail: what falls outside
// the canvas is dropped. A font with 0 units per em, or a size whose scale does not fit 32 bits,
// draws nothing.
void addLabel(Canvas& img, const Font& ttffont, std::int64_t fontSize, std::int64_t x, std::int64_t y,
              std::int64_t offset, std::int64_t lineHeight, std::string_view label);

}  // namespace photocap::imaging
