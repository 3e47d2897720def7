#pragma once
// From a decoded picture, in whichever model its decoder produced, to the canvas the captions are
// drawn on and the PNG writer reads: premultiplied RGBA 8.

#include "imaging/picture/picture.hpp"

namespace photocap::imaging {

// Converts a decoded picture into the canvas by the exact formulas of each model. A premultiplied
// RGBA 8 picture is moved, not copied. It cannot fail: the decoders refuse a picture too large
// to hold before they make it, and the canvas is never larger than the picture.
Canvas imageToRGBA(Picture src);

}  // namespace photocap::imaging
