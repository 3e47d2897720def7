#pragma once
// Drawing one line of text onto the canvas.

#include <cstdint>
#include <string_view>

#include "imaging/caption/caption_layout.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

// Draws `label` (UTF-8) in the caption colour as line `offset` of `layout`: its baseline
// layout.baselineRise(offset) rows above the bottom edge, the pen starting at layout.x, at
// layout.fontSize points. Drawing cannot fail: what falls outside the canvas is dropped. A font
// with 0 units per em, or a size whose scale does not fit 32 bits, draws nothing.
void addLabel(Canvas& img, const Font& ttffont, const CaptionLayout& layout, std::int64_t offset,
              std::string_view label);

}  // namespace photocap::imaging
