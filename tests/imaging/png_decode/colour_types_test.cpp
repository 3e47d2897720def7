// Every colour type and bit depth, plain and interlaced, with and without tRNS: the picture
// model it gets and, pixel for pixel, the canvas it becomes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_decode/canvas_match.hpp"
#include "imaging/png_decode/png_decoder.hpp"
#include "support/png_builder.hpp"

namespace photocap::testing {
namespace {
using namespace imaging;

template <class Model>
std::size_t modelIndex() {
    return Picture(Model{}).index();
}

struct ModelCase {
    std::uint8_t colourType, bitDepth;
    bool trns;
    std::size_t model;
    std::uint32_t width, height;
    bool interlaced;
};

std::string caseName(const ::testing::TestParamInfo<ModelCase>& info) {
    const ModelCase& c = info.param;
    return "type" + std::to_string(c.colourType) + "_depth" + std::to_string(c.bitDepth) + (c.trns ? "_trns" : "") +
           "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + (c.interlaced ? "_adam7" : "");
}

// Sample values spread over the whole range, repeatable.
std::vector<std::uint16_t> someSamples(std::size_t count, unsigned depth) {
    std::vector<std::uint16_t> samples(count);
    std::uint32_t state = 12345;
    for (auto& s : samples) {
        state = state * 1103515245u + 12345u;
        s = static_cast<std::uint16_t>((state >> 8) & ((1u << depth) - 1));
    }
    return samples;
}

std::uint8_t premultiplied8(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint8_t>(c * 257 * a / 255 / 256);
}
std::uint8_t premultiplied16(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint8_t>(c * a / 65535 / 256);
}

std::uint16_t keyValue(const Bytes& trns, std::size_t i) {
    return static_cast<std::uint16_t>(trns[2 * i] << 8 | trns[2 * i + 1]);
}

// The canvas worked out from the sample values: widening by bit replication, the colour key,
// the palette, then the floor formulas.
std::vector<std::uint8_t> expectedCanvas(const SampleImage& image, const Bytes& plte, const Bytes& trns) {
    const unsigned channels = image.channels();
    const unsigned depth = image.bitDepth;
    const std::uint32_t maxValue = (1u << depth) - 1;
    std::vector<std::uint8_t> out;
    for (std::size_t p = 0; p < std::size_t{image.width} * image.height; ++p) {
        const std::uint16_t* s = &image.samples[p * channels];
        std::uint32_t r = 0, g = 0, b = 0, a = 0;
        bool keyed = !trns.empty();
        if (image.colourType == 3) {
            const std::size_t i = s[0];
            if (3 * i + 2 < plte.size()) r = plte[3 * i], g = plte[3 * i + 1], b = plte[3 * i + 2];
            a = i < trns.size() ? trns[i] : 255;
            out.insert(out.end(), {premultiplied8(r, a), premultiplied8(g, a), premultiplied8(b, a), std::uint8_t(a)});
            continue;
        }
        switch (image.colourType) {
            case 0:
                r = g = b = s[0];
                a = keyed && s[0] == keyValue(trns, 0) ? 0 : maxValue;
                break;
            case 2:
                r = s[0], g = s[1], b = s[2];
                a = keyed && r == keyValue(trns, 0) && g == keyValue(trns, 1) && b == keyValue(trns, 2) ? 0 : maxValue;
                break;
            case 4: r = g = b = s[0], a = s[1]; break;
            default: r = s[0], g = s[1], b = s[2], a = s[3]; break;
        }
        if (depth == 16) {
            out.insert(out.end(),
                       {premultiplied16(r, a), premultiplied16(g, a), premultiplied16(b, a), std::uint8_t(a / 256)});
        } else {
            const std::uint32_t widen = 255 / maxValue;
            out.insert(out.end(), {premultiplied8(r * widen, a * widen), premultiplied8(g * widen, a * widen),
                                   premultiplied8(b * widen, a * widen), std::uint8_t(a * widen)});
        }
    }
    return out;
}

struct Fixture {
    SampleImage image;
    PictureChunks chunks;
};

Fixture fixtureFor(const ModelCase& c) {
    Fixture f;
    f.image = {c.width, c.height, c.bitDepth, c.colourType, {}};
    f.image.samples = someSamples(std::size_t{c.width} * c.height * f.image.channels(), c.bitDepth);
    f.chunks.interlaced = c.interlaced;
    if (c.colourType == 3) {
        // Fewer entries than indices, so some pixels fall beyond the palette and read as black.
        const unsigned entries = c.bitDepth == 1 ? 2 : (1u << c.bitDepth) - 1;
        for (unsigned i = 0; i < entries; ++i) {
            f.chunks.plte.insert(f.chunks.plte.end(),
                                 {std::uint8_t(40 + i), std::uint8_t(255 - i), std::uint8_t(7 * i)});
        }
        if (c.trns) {
            for (unsigned i = 0; i < entries / 2 + 1; ++i) f.chunks.trns.push_back(std::uint8_t(i * 97));
        }
    } else if (c.trns) {
        // The first pixel's colour is the key, so at least one pixel matches it.
        for (unsigned i = 0; i < f.image.channels(); ++i) {
            f.chunks.trns.insert(f.chunks.trns.end(),
                                 {std::uint8_t(f.image.samples[i] >> 8), std::uint8_t(f.image.samples[i])});
        }
    }
    return f;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << "colour type " << int(c.colourType) << ", depth " << int(c.bitDepth) << (c.trns ? ", tRNS" : "") << (c.interlaced ? ", interlaced" : ""); }

class EveryColourType : public ::testing::TestWithParam<ModelCase> {};

TEST_P(EveryColourType, DecodesToItsModelAndTheExactCanvas) {
    const ModelCase& c = GetParam();
    const Fixture f = fixtureFor(c);
    auto picture = decodePng(pngFile(f.image, f.chunks));
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_EQ(picture->index(), c.model);
    const Canvas canvas = imageToRGBA(std::move(*picture));
    EXPECT_TRUE(canvasEquals(canvas, c.width, c.height, expectedCanvas(f.image, f.chunks.plte, f.chunks.trns)));
}

std::vector<ModelCase> everyCase() {
    struct Kind {
        std::uint8_t colourType, bitDepth;
        bool trns;
        std::size_t model;
    };
    const std::vector<Kind> kinds = {
        {0, 1, false, modelIndex<Grey8>()},         {0, 2, false, modelIndex<Grey8>()},
        {0, 4, false, modelIndex<Grey8>()},         {0, 8, false, modelIndex<Grey8>()},
        {0, 16, false, modelIndex<Grey16>()},       {0, 1, true, modelIndex<StraightRgba8>()},
        {0, 2, true, modelIndex<StraightRgba8>()},  {0, 4, true, modelIndex<StraightRgba8>()},
        {0, 8, true, modelIndex<StraightRgba8>()},  {0, 16, true, modelIndex<StraightRgba16>()},
        {2, 8, false, modelIndex<Canvas>()},        {2, 16, false, modelIndex<PremultipliedRgba16>()},
        {2, 8, true, modelIndex<StraightRgba8>()},  {2, 16, true, modelIndex<StraightRgba16>()},
        {3, 1, false, modelIndex<Palette8>()},      {3, 2, false, modelIndex<Palette8>()},
        {3, 4, true, modelIndex<Palette8>()},       {3, 8, true, modelIndex<Palette8>()},
        {4, 8, false, modelIndex<StraightRgba8>()}, {4, 16, false, modelIndex<StraightRgba16>()},
        {6, 8, false, modelIndex<StraightRgba8>()}, {6, 16, false, modelIndex<StraightRgba16>()},
    };
    std::vector<ModelCase> cases;
    for (const Kind& k : kinds) {
        for (bool interlaced : {false, true}) {
            // 13 x 11 leaves partial Adam7 blocks and part-filled bytes; 3 x 2 has empty passes.
            cases.push_back({k.colourType, k.bitDepth, k.trns, k.model, 13, 11, interlaced});
            cases.push_back({k.colourType, k.bitDepth, k.trns, k.model, 3, 2, interlaced});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Png, EveryColourType, ::testing::ValuesIn(everyCase()), caseName);

TEST(PngPixels, ImageDataSplitIntoOneByteChunksDecodesTheSame) {
    const ModelCase c{6, 16, false, modelIndex<StraightRgba16>(), 13, 11, true};
    Fixture f = fixtureFor(c);
    f.chunks.idatPiece = 1;
    auto picture = decodePng(pngFile(f.image, f.chunks));
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_TRUE(canvasEquals(imageToRGBA(std::move(*picture)), 13, 11, expectedCanvas(f.image, {}, {})));
}

TEST(PngPixels, EachFilterTypeOnItsOwn) {
    // Multi-byte pixels, so Sub, Average and Paeth reach back a whole pixel rather than a byte.
    for (RowFilter filter : {RowFilter::none, RowFilter::sub, RowFilter::up, RowFilter::average, RowFilter::paeth}) {
        for (std::uint8_t depth : {std::uint8_t{8}, std::uint8_t{16}}) {
            SampleImage image{7, 5, depth, 2, someSamples(7 * 5 * 3, depth)};
            PictureChunks chunks;
            chunks.filter = filter;
            auto picture = decodePng(pngFile(image, chunks));
            ASSERT_TRUE(picture) << picture.error().text;
            EXPECT_TRUE(canvasEquals(imageToRGBA(std::move(*picture)), 7, 5, expectedCanvas(image, {}, {})))
                << "filter " << int(filter) << ", depth " << int(depth);
        }
    }
}

// One-row pictures whose canvas is given by hand: the rules for keys and palettes.
std::vector<std::uint8_t> decodeRow(const SampleImage& image, const PictureChunks& chunks) {
    auto picture = decodePng(pngFile(image, chunks));
    if (!picture) {
        ADD_FAILURE() << picture.error().text;
        return {};
    }
    const Canvas canvas = imageToRGBA(std::move(*picture));
    return {canvas.data(), canvas.data() + canvas.sizeBytes()};
}

TEST(PngTransparency, GreyKeyBelowEightBitsIsComparedAfterWidening) {
    // 2-bit samples 0..3 widen to 0, 85, 170, 255; the key 2 makes 170 transparent.
    PictureChunks chunks;
    chunks.trns = {0x00, 0x02};
    EXPECT_EQ(decodeRow({4, 1, 2, 0, {0, 1, 2, 3}}, chunks),
              (std::vector<std::uint8_t>{0, 0, 0, 255, 85, 85, 85, 255, 0, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(PngTransparency, BelowSixteenBitsOnlyTheKeysLowBytesCount) {
    // The format asks for zero high bits below 16 bits; a key that has some still matches by
    // its low byte, grey and truecolour alike.
    PictureChunks grey;
    grey.trns = {0x01, 0x05};
    EXPECT_EQ(decodeRow({2, 1, 8, 0, {5, 6}}, grey), (std::vector<std::uint8_t>{0, 0, 0, 0, 6, 6, 6, 255}));
    PictureChunks rgb;
    rgb.trns = {0xFF, 10, 0x00, 20, 0x80, 30};
    EXPECT_EQ(decodeRow({2, 1, 8, 2, {10, 20, 30, 10, 20, 31}}, rgb),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 20, 31, 255}));
}

TEST(PngTransparency, SixteenBitKeysCompareAllSixteenBits) {
    PictureChunks chunks;
    chunks.trns = {0x12, 0x34};
    // 0x1234 is the key; 0x1235 shares its high byte but stays opaque.
    EXPECT_EQ(decodeRow({2, 1, 16, 0, {0x1234, 0x1235}}, chunks),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0x12, 0x12, 0x12, 255}));
}

TEST(PngPalette, IndicesBeyondThePaletteAreOpaqueBlackUnlessTrnsReachesThem) {
    PictureChunks chunks;
    chunks.plte = {200, 100, 50, 10, 20, 30};  // two entries
    // tRNS covers three entries: the third lies beyond PLTE and stays black, with its alpha.
    chunks.trns = {255, 128, 64};
    EXPECT_EQ(decodeRow({5, 1, 8, 3, {0, 1, 2, 3, 255}}, chunks),
              (std::vector<std::uint8_t>{200, 100, 50, 255,  //
                                         5,   10,  15, 128,  // premultiplied by 128
                                         0,   0,   0,  64,   //
                                         0,   0,   0,  255,  //
                                         0,   0,   0,  255}));
}

}  // namespace
}  // namespace photocap::testing
