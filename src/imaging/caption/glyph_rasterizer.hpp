#pragma once
// The adapter to FreeType's anti-aliasing rasteriser: it turns one scaled outline into coverage
// spans. Only FT_Outline_Render is used; outlines come from our own font module.

#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/caption/coverage_span.hpp"

struct FT_LibraryRec_;

namespace photocap::imaging {

// An outline in 26.6 fixed point, y up, relative to the point that sits on the pen.
struct ScaledOutline {
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool onCurve = true;
    };
    std::vector<Point> points;
    std::vector<std::uint32_t> contourEnds;
};

class GlyphRasterizer {
public:
    // Nothing when FreeType cannot be set up.
    static std::optional<GlyphRasterizer> create();

    GlyphRasterizer(GlyphRasterizer&& other) noexcept;
    GlyphRasterizer& operator=(GlyphRasterizer&& other) noexcept;
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;
    ~GlyphRasterizer();

    // The coverage of the outline moved right by subpixelX (1/64 pixel), for the pixels inside
    // clip only. False when the outline cannot be rasterised; `image` is then to be ignored.
    bool render(const ScaledOutline& outline, std::int32_t subpixelX, const PixelRect& clip,
                GlyphImage& image);

private:
    explicit GlyphRasterizer(FT_LibraryRec_* library) : library_(library) {}

    FT_LibraryRec_* library_ = nullptr;
};

}  // namespace photocap::imaging
