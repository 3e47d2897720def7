#include "imaging/caption/glyph_rasterizer.hpp"

#include "imaging/font/glyph_outline.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <exception>
#include <utility>

// How FreeType's span coverage relates to the mask byte (covered area in 1/4096 pixel divided by
// 16, rounded down, a full pixel giving 255):
// - The rasteriser sums each pixel's signed area at 1/256 pixel per axis and reports
//   floor(area * 256) when that sum is positive. That is the mask byte, because
//   floor(floor(area * 4096) / 16) = floor(area * 256); a full pixel (256) is reported as 255.
// - For a negative sum it reports ceil(area * 256) - 1: one less wherever the area is an exact
//   multiple of 1/256, which is common (a vertical edge at a 1/64 pixel position). TrueType's
//   clockwise outer contours give positive sums; an outline that turns the other way as a whole
//   is reversed first, which the even-odd rule does not notice.
// - Even-odd is applied to each pixel's summed area (folded modulo two full pixels) rather than
//   to the area of every winding level. Where edges of overlapping contours cross inside one
//   pixel the byte can differ from the share covered an odd number of times; everywhere else,
//   which is every pixel of a glyph whose contours do not overlap, the rule holds exactly.

namespace photocap::imaging {
namespace {

// FT_Outline counts its points and contours in shorts: the parser's limit keeps within them.
static_assert(maxOutlinePoints <= 32767);

struct SpanSink {
    GlyphImage* image;
    std::exception_ptr failure;  // what a span's push_back threw (memory running out)
};

// FreeType calls this from C code: nothing may be thrown through it, so a failure is kept and
// rethrown once FreeType has returned. A glyph must not go missing from a caption quietly.
void collectSpans(int y, int count, const FT_Span* spans, void* user) {
    auto* sink = static_cast<SpanSink*>(user);
    if (sink->failure) return;
    try {
        for (int i = 0; i < count; ++i) {
            const FT_Span& span = spans[i];
            if (span.len == 0 || span.coverage == 0) continue;
            // FreeType's rows count upward from the baseline; ours count downward.
            sink->image->push_back({span.x, -1 - y, span.len, span.coverage});
        }
    } catch (...) {
        sink->failure = std::current_exception();
    }
}

bool wellFormed(const ScaledOutline& outline) {
    if (outline.points.size() > maxOutlinePoints || outline.contourEnds.size() > maxOutlinePoints) {
        return false;
    }
    std::int64_t previous = -1;
    for (std::uint32_t end : outline.contourEnds) {
        if (end <= previous) return false;
        previous = end;
    }
    return previous + 1 == static_cast<std::int64_t>(outline.points.size());
}

}  // namespace

std::optional<GlyphRasterizer> GlyphRasterizer::create() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    return GlyphRasterizer(library);
}

GlyphRasterizer::GlyphRasterizer(GlyphRasterizer&& other) noexcept
    : library_(std::exchange(other.library_, nullptr)) {}

GlyphRasterizer& GlyphRasterizer::operator=(GlyphRasterizer&& other) noexcept {
    if (this != &other) {
        if (library_ != nullptr) FT_Done_FreeType(library_);
        library_ = std::exchange(other.library_, nullptr);
    }
    return *this;
}

GlyphRasterizer::~GlyphRasterizer() {
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool GlyphRasterizer::render(const ScaledOutline& outline, std::int32_t subpixelX,
                             const PixelRect& clip, GlyphImage& image) {
    image.clear();
    if (outline.points.empty() || clip.empty()) return true;
    if (!wellFormed(outline)) return false;

    const std::size_t count = outline.points.size();
    std::vector<FT_Vector> points(count);
    std::vector<char> tags(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ScaledOutline::Point& p = outline.points[i];
        points[i] = {FT_Pos{p.x} + subpixelX, FT_Pos{p.y}};
        tags[i] = p.onCurve ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC;
    }
    std::vector<short> contours(outline.contourEnds.begin(), outline.contourEnds.end());

    FT_Outline ftOutline{};
    ftOutline.n_points = static_cast<short>(count);
    ftOutline.n_contours = static_cast<short>(contours.size());
    ftOutline.points = points.data();
    ftOutline.tags = tags.data();
    ftOutline.contours = contours.data();
    ftOutline.flags = FT_OUTLINE_EVEN_ODD_FILL;
    if (FT_Outline_Get_Orientation(&ftOutline) == FT_ORIENTATION_POSTSCRIPT) {
        FT_Outline_Reverse(&ftOutline);
    }

    SpanSink sink{&image, nullptr};
    FT_Raster_Params params{};
    params.source = &ftOutline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = collectSpans;
    params.user = &sink;
    // The clip box is in whole pixels, y up, right and top exclusive.
    params.clip_box = {static_cast<FT_Pos>(clip.left), static_cast<FT_Pos>(-clip.bottom),
                       static_cast<FT_Pos>(clip.right), static_cast<FT_Pos>(-clip.top)};
    const FT_Error rendered = FT_Outline_Render(library_, &ftOutline, &params);
    if (sink.failure) std::rethrow_exception(sink.failure);
    return rendered == 0;
}

}  // namespace photocap::imaging
