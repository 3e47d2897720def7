#pragma once
// How the decoded components are read, decided at EOI from the component count, the component
// identifiers and the last JFIF and Adobe markers. libjpeg-turbo's own guess differs in corner
// cases, so it is never used.

#include <cstdint>

#include "imaging/jpeg/marker_walk.hpp"

namespace photocap::imaging::jpeg {

enum class ColourModel : std::uint8_t {
    grey,
    yCbCr,
    rgb,
    storedCmyk,  // Adobe colour transform 0: inverted C, M, Y, K
    ycck,        // any other Adobe transform: YCbCr that gives C, M, Y, and an inverted K
};

ColourModel colourModelOf(const MarkerWalk& walk);

}  // namespace photocap::imaging::jpeg
