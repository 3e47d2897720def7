/*
 * Decodes one glyph into a flat list of points and contour ends in font units, with its advance
 * and origin. load finds the glyph's bytes through loca, reads its metrics, and picks readSimple
 * or readCompound by the contour count. readCompound calls load again for each component and
 * appends the placed points, so nested compounds also end as one outline. A failure anywhere, even
 * in a deep component, gives up the whole glyph.
 */
#include "imaging/font/glyph_outline.hpp"

#include <utility>

namespace photocap::imaging {
namespace {

constexpr std::uint64_t glyphHeaderSize = 10;  // numberOfContours, xMin, yMin, xMax, yMax

// Simple glyph point flags.
constexpr std::uint8_t onCurvePoint = 0x01;
constexpr std::uint8_t xShortVector = 0x02;
constexpr std::uint8_t yShortVector = 0x04;
constexpr std::uint8_t repeatFlag = 0x08;
constexpr std::uint8_t xSameOrPositive = 0x10;
constexpr std::uint8_t ySameOrPositive = 0x20;

// Compound glyph component flags.
constexpr std::uint16_t argsAreWords = 0x0001;
constexpr std::uint16_t argsAreXyValues = 0x0002;
constexpr std::uint16_t haveScale = 0x0008;
constexpr std::uint16_t moreComponents = 0x0020;
constexpr std::uint16_t haveXyScale = 0x0040;
constexpr std::uint16_t haveTwoByTwo = 0x0080;
constexpr std::uint16_t useMyMetrics = 0x0200;
constexpr std::uint16_t scaledComponentOffset = 0x0800;
constexpr std::uint16_t unscaledComponentOffset = 0x1000;

// In 2.14 fixed point 16384 stands for 1.0, so 8192 gives 0.5 and -16384 gives -1.0.
double fromF2Dot14(std::int16_t value) { return value / 16384.0; }

// x' = a x + c y + dx, y' = b x + d y + dy, as TrueType writes a component's placement.
struct Placement {
    double a = 1, b = 0, c = 0, d = 1;
    double dx = 0, dy = 0;
};

// Half-open, in bytes of glyf; equal ends mean a glyph with no outline, such as a space.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// One loader serves one top-level glyph, because componentsVisited_ adds up over its whole
// component tree.
class OutlineLoader {
public:
    explicit OutlineLoader(const GlyphData& data) : data_(data) {}

    std::optional<GlyphOutline> load(GlyphIndex glyph, unsigned depth) {
        // The depth limit keeps a compound that names itself, directly or through others, from
        // recursing without end.
        if (depth >= maxComponentDepth || glyph >= data_.glyphCount) return std::nullopt;
        const auto range = glyphRange(glyph);
        if (!range) return std::nullopt;

        const HorizontalMetrics metrics = data_.metrics.metrics(glyph);
        GlyphOutline outline;
        outline.advanceWidth = metrics.advanceWidth;
        outline.originX = -static_cast<double>(metrics.leftSideBearing);
        // A blank glyph is a success, not a failure: it keeps its advance and has no points.
        if (range->start == range->end) return outline;

        const ByteView bytes = data_.glyf.sub(range->start, range->end - range->start);
        if (bytes.size() < glyphHeaderSize) return std::nullopt;
        const std::int16_t contourCount = bytes.i16(0);
        // The pen origin in the outline's own coordinates: xMin 50 with a left side bearing of 30
        // puts it at 20, so the shape starts 30 units right of the pen.
        outline.originX = static_cast<double>(bytes.i16(2)) - metrics.leftSideBearing;
        const bool loaded = contourCount >= 0 ? readSimple(bytes, contourCount, outline)
                            : contourCount == -1 ? readCompound(bytes, depth, outline)
                                                 : false;
        if (!loaded) return std::nullopt;
        return outline;
    }

private:
    std::optional<ByteRange> glyphRange(GlyphIndex glyph) const {
        ByteRange range;
        if (data_.longOffsets) {
            // A glyph's data runs from its own loca entry to the next one, so both entries must be
            // present.
            if (!data_.loca.contains(4 * std::uint64_t{glyph}, 8)) return std::nullopt;
            range = {data_.loca.u32(4 * std::uint64_t{glyph}), data_.loca.u32(4 * std::uint64_t{glyph} + 4)};
        } else {
            if (!data_.loca.contains(2 * std::uint64_t{glyph}, 4)) return std::nullopt;
            // Short entries hold half the offset: 100 and 130 stand for bytes 200 to 260.
            range = {2 * std::uint64_t{data_.loca.u16(2 * std::uint64_t{glyph})},
                     2 * std::uint64_t{data_.loca.u16(2 * std::uint64_t{glyph} + 2)}};
        }
        if (range.end < range.start || range.end > data_.glyf.size()) return std::nullopt;
        return range;
    }

    static bool readSimple(ByteView glyph, std::int16_t contourCount, GlyphOutline& outline) {
        ByteCursor cursor(glyph, glyphHeaderSize);
        outline.contourEnds.reserve(static_cast<std::size_t>(contourCount));
        for (std::int16_t i = 0; i < contourCount; ++i) {
            const std::uint16_t end = cursor.u16();
            // Ends must rise strictly, so each contour has at least one point and the last end
            // gives the point count.
            if (!outline.contourEnds.empty() && end <= outline.contourEnds.back()) return false;
            outline.contourEnds.push_back(end);
        }
        if (!cursor.ok()) return false;
        // The call to back() below needs at least one contour.
        if (contourCount == 0) return true;
        const std::size_t pointCount = std::size_t{outline.contourEnds.back()} + 1;
        if (pointCount > maxOutlinePoints) return false;
        cursor.skip(cursor.u16());  // instructions

        std::vector<std::uint8_t> flags;
        flags.reserve(pointCount);
        while (flags.size() < pointCount && cursor.ok()) {
            const std::uint8_t flag = cursor.u8();
            flags.push_back(flag);
            if (flag & repeatFlag) {
                // A repeat count running past the last point is cut short.
                for (std::uint8_t n = cursor.u8(); n > 0 && flags.size() < pointCount; --n) {
                    flags.push_back(flag);
                }
            }
        }
        if (!cursor.ok()) return false;
        outline.points.resize(pointCount);
        // The file stores all x steps before the first y step, hence two passes over the same
        // flags. Steps of 100, -20 and 0 give x values 100, 80 and 80.
        std::int32_t x = 0;
        for (std::size_t i = 0; i < pointCount; ++i) {
            x += delta(cursor, flags[i], xShortVector, xSameOrPositive);
            outline.points[i].x = x;
            outline.points[i].onCurve = (flags[i] & onCurvePoint) != 0;
        }
        std::int32_t y = 0;
        for (std::size_t i = 0; i < pointCount; ++i) {
            y += delta(cursor, flags[i], yShortVector, ySameOrPositive);
            outline.points[i].y = y;
        }
        // Steps read past the end came back as zeros, so the points count only if the cursor never
        // ran out.
        return cursor.ok();
    }

    // One coordinate step: a byte with its sign in the flags, a repeat of the previous value, or
    // a signed 16-bit step. Sums of at most 32767 steps fit 32 bits.
    static std::int32_t delta(ByteCursor& cursor, std::uint8_t flag, std::uint8_t shortBit,
                              std::uint8_t sameOrPositiveBit) {
        if (flag & shortBit) {
            const std::int32_t step = cursor.u8();
            return (flag & sameOrPositiveBit) ? step : -step;
        }
        return (flag & sameOrPositiveBit) ? 0 : cursor.i16();
    }

    bool readCompound(ByteView glyph, unsigned depth, GlyphOutline& outline) {
        ByteCursor cursor(glyph, glyphHeaderSize);
        std::uint16_t flags = 0;
        do {
            flags = cursor.u16();
            const GlyphIndex component = cursor.u16();
            // Without this flag the arguments are point numbers to be matched up, not offsets, and
            // the whole glyph is refused.
            if (!(flags & argsAreXyValues)) return false;
            Placement placement = readPlacement(cursor, flags);
            // Counted before the component is loaded, so a wide tree of small compounds is bounded
            // as well as a deep one.
            if (!cursor.ok() || ++componentsVisited_ > maxGlyphComponents) return false;

            auto part = load(component, depth + 1);
            if (!part || outline.points.size() + part->points.size() > maxOutlinePoints) return false;
            append(*part, placement, outline);
            // When several components carry this flag, the last one decides the metrics.
            if (flags & useMyMetrics) {
                // The component's own metrics, carried along with its outline.
                outline.advanceWidth = part->advanceWidth;
                outline.originX = part->originX + placement.dx;
            }
        } while (flags & moreComponents);
        return true;
    }

    static Placement readPlacement(ByteCursor& cursor, std::uint16_t flags) {
        Placement placement;
        const bool words = flags & argsAreWords;
        // Each read moves the cursor, so x and y are read in separate statements, in file order.
        const double dx = words ? static_cast<double>(cursor.i16()) : static_cast<double>(cursor.i8());
        const double dy = words ? static_cast<double>(cursor.i16()) : static_cast<double>(cursor.i8());
        if (flags & haveScale) {
            placement.a = placement.d = fromF2Dot14(cursor.i16());
        } else if (flags & haveXyScale) {
            placement.a = fromF2Dot14(cursor.i16());
            placement.d = fromF2Dot14(cursor.i16());
        } else if (flags & haveTwoByTwo) {
            placement.a = fromF2Dot14(cursor.i16());
            placement.b = fromF2Dot14(cursor.i16());
            placement.c = fromF2Dot14(cursor.i16());
            placement.d = fromF2Dot14(cursor.i16());
        }
        // Offsets are in the compound's units unless the component asks for them to be scaled
        // with it.
        if ((flags & scaledComponentOffset) && !(flags & unscaledComponentOffset)) {
            // A scale of 0.5 turns an offset of (100, 40) into (50, 20). With both offset flags
            // set, the offset stays unscaled.
            placement.dx = placement.a * dx + placement.c * dy;
            placement.dy = placement.b * dx + placement.d * dy;
        } else {
            placement.dx = dx;
            placement.dy = dy;
        }
        return placement;
    }

    static void append(const GlyphOutline& part, const Placement& p, GlyphOutline& outline) {
        // Taken before any point is added, as contour ends are point indexes: with 10 points
        // already present, the part's end 3 becomes 13.
        const auto base = static_cast<std::uint32_t>(outline.points.size());
        for (const OutlinePoint& point : part.points) {
            outline.points.push_back({p.a * point.x + p.c * point.y + p.dx,
                                      p.b * point.x + p.d * point.y + p.dy, point.onCurve});
        }
        for (std::uint32_t end : part.contourEnds) outline.contourEnds.push_back(base + end);
    }

    // Held by reference, so the GlyphData must outlive the loader.
    const GlyphData& data_;
    std::uint32_t componentsVisited_ = 0;
};

}  // namespace

// The temporary loader starts the component count at zero for each call, and the requested glyph
// is depth 0.
std::optional<GlyphOutline> loadGlyphOutline(const GlyphData& data, GlyphIndex glyph) {
    return OutlineLoader(data).load(glyph, 0);
}

}  // namespace photocap::imaging
