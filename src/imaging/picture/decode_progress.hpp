#pragma once
// What a decoder tells, while it decodes, about the rows of the canvas it has finished, so that
// later stages may start on them before the whole picture is there.

#include <cstdint>

namespace photocap::imaging {

class DecodeProgress {
public:
    // The first `rows` rows of the canvas at `pixels` (width x height, 4 bytes a pixel) are final:
    // the decoder writes them no more. The pixels stay where they are when the canvas is returned.
    // Must not throw: it is called between the steps of a C library.
    virtual void rowsDecoded(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                             std::uint32_t rows) noexcept = 0;
    // The decoder is about to free the canvas instead of returning it; no row may be read after.
    virtual void canvasDropped() noexcept = 0;

protected:
    ~DecodeProgress() = default;
};

}  // namespace photocap::imaging
