// The canvas conversion: each picture model through its exact whole-number formula.

#include "imaging/picture/image_to_rgba.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace photocap::imaging {
namespace {

using Pixel = std::array<int, 4>;

Pixel pixelAt(const Canvas& canvas, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = canvas.row(y) + 4 * std::size_t{x};
    return {p[0], p[1], p[2], p[3]};
}

// One-row pictures of the given pixels, so each table row is one pixel in, one pixel out.
Canvas oneRow(auto model) { return imageToRGBA(Picture(std::move(model))); }

TEST(ImageToRgba, GreyIsCopiedIntoEveryColourAndOpaque) {
    // The smallest, a middle and the largest sample: grey passes through without scaling at either
    // end.
    Grey8 grey{3, 1, {0, 127, 255}};
    Canvas canvas = oneRow(grey);
    EXPECT_EQ(pixelAt(canvas, 0, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(canvas, 1, 0), (Pixel{127, 127, 127, 255}));
    EXPECT_EQ(pixelAt(canvas, 2, 0), (Pixel{255, 255, 255, 255}));
}

TEST(ImageToRgba, SixteenBitSamplesKeepTheirHighByte) {
    // 0x80FF would round to 0x81; it must become 0x80.
    Grey16 grey{3, 1, {0x80FF, 0x00FF, 0xFFFF}};
    Canvas g = oneRow(grey);
    EXPECT_EQ(pixelAt(g, 0, 0), (Pixel{0x80, 0x80, 0x80, 255}));
    EXPECT_EQ(pixelAt(g, 1, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(g, 2, 0), (Pixel{255, 255, 255, 255}));

    // These samples already carry their alpha, so each one, alpha included, is only cut to its
    // high byte. Multiplying again would darken the 0x80FF red below 0x80.
    PremultipliedRgba16 premultiplied{1, 1, {0x80FF, 0x12FF, 0x7F00, 0xFFFF}};
    EXPECT_EQ(pixelAt(oneRow(premultiplied), 0, 0), (Pixel{0x80, 0x12, 0x7F, 0xFF}));
}

TEST(ImageToRgba, StraightColourIsPremultipliedByTheFloorFormulas) {
    struct Case {
        std::array<std::uint8_t, 4> straight;
        Pixel premultiplied;
    };
    // The product is widened by 257 and floored twice: 100 x 257 x 200 / 255 = 20156, then 20156 /
    // 256 = 78. The last row tells floor from rounding: 1 at alpha 128 is just over one half and
    // still gives 0.
    const std::vector<Case> eightBit = {
        {{100, 100, 100, 200}, {78, 78, 78, 200}},
        {{255, 1, 200, 255}, {255, 1, 200, 255}},  // opaque stays as it is
        {{255, 255, 255, 0}, {0, 0, 0, 0}},        // transparent is all zeros
        {{255, 1, 0, 1}, {1, 0, 0, 1}},
        {{200, 1, 255, 128}, {100, 0, 128, 128}},
    };
    for (const Case& c : eightBit) {
        StraightRgba8 picture{1, 1, {c.straight.begin(), c.straight.end()}};
        EXPECT_EQ(pixelAt(oneRow(picture), 0, 0), c.premultiplied);
    }

    // Sixteen-bit colours are multiplied at full width before the low byte is dropped: 0x1234 x
    // 0x8000 / 65535 = 2330, which is 0x091A, so 0x09 remains. The three pixels are opaque, half
    // transparent and fully transparent.
    StraightRgba16 wide{3,
                        1,
                        {0x80FF, 0xFFFF, 0x0000, 0xFFFF,  //
                         0xFFFF, 0x1234, 0x00FF, 0x8000,  //
                         0xFFFF, 0xFFFF, 0xFFFF, 0x0000}};
    Canvas canvas = oneRow(wide);
    EXPECT_EQ(pixelAt(canvas, 0, 0), (Pixel{0x80, 0xFF, 0, 0xFF}));
    EXPECT_EQ(pixelAt(canvas, 1, 0), (Pixel{0x80, 0x09, 0, 0x80}));
    EXPECT_EQ(pixelAt(canvas, 2, 0), (Pixel{0, 0, 0, 0}));
}

TEST(ImageToRgba, PremultipliedColourNeverExceedsAlpha) {
    // One pixel for each pair of colour and alpha, with alpha as the row and colour as the column.
    // Only red varies; green and blue stay 0.
    StraightRgba8 picture{256, 256, {}};
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c)
            picture.samples.insert(picture.samples.end(), {std::uint8_t(c), 0, 0, std::uint8_t(a)});
    }
    Canvas canvas = imageToRGBA(std::move(picture));
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c < 256; ++c) {
            const Pixel p = pixelAt(canvas, c, a);
            // Canvas colours are premultiplied, so a colour above its alpha would be an invalid
            // pixel. The assertion is fatal, which stops at the first bad pair instead of
            // reporting up to 65536.
            ASSERT_LE(p[0], p[3]) << "colour " << c << " alpha " << a;
            // Full colour keeps the whole alpha: floor(255 x 257 x a / 255 / 256) = a.
            if (c == 255) {
                ASSERT_EQ(p[0], static_cast<int>(a));
            }
        }
    }
}

TEST(ImageToRgba, PaletteColoursWithAndWithoutAlpha) {
    // The samples are indices, and the last pixel uses 255, the highest a byte can hold.
    Palette8 picture{4, 1, {0, 1, 2, 255}, {}};
    // All entries start as opaque black, then the four that the pixels use are overwritten.
    for (auto& c : picture.colours) c = {0, 0, 0, 255};
    picture.colours[0] = {10, 20, 30, 255};
    // Palette entries hold straight colour, so this one is premultiplied on the way out and gives
    // 78, as the same pixel does in the straight RGBA test.
    picture.colours[1] = {100, 100, 100, 200};
    picture.colours[2] = {255, 255, 255, 0};
    picture.colours[255] = {1, 2, 3, 255};
    Canvas canvas = oneRow(picture);
    EXPECT_EQ(pixelAt(canvas, 0, 0), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(pixelAt(canvas, 1, 0), (Pixel{78, 78, 78, 200}));
    EXPECT_EQ(pixelAt(canvas, 2, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(canvas, 3, 0), (Pixel{1, 2, 3, 255}));
}

TEST(ImageToRgba, PremultipliedRgba8BecomesTheCanvasWithoutACopy) {
    Canvas source = Canvas::allocateChecked(2, 2);
    for (std::size_t i = 0; i < source.sizeBytes(); ++i) source.data()[i] = static_cast<std::uint8_t>(i);
    // The address is taken before the move, because source may no longer be read afterwards.
    // Finding it again in the result shows that the storage was handed over.
    const std::uint8_t* samples = source.data();
    Canvas canvas = imageToRGBA(std::move(source));
    EXPECT_EQ(canvas.data(), samples);
    EXPECT_EQ(canvas.width(), 2u);
    // Bytes were numbered from 0 and a row is 8 bytes long, so pixel (1, 1) starts at 8 + 4 = 12.
    EXPECT_EQ(pixelAt(canvas, 1, 1), (Pixel{12, 13, 14, 15}));
}

TEST(ImageToRgba, EmptyPicturesGiveEmptyCanvases) {
    EXPECT_EQ(imageToRGBA(Grey8{0, 0, {}}).sizeBytes(), 0u);
    // A picture with no columns still keeps its height of 7, although it holds no bytes.
    Canvas canvas = imageToRGBA(StraightRgba16{0, 7, {}});
    EXPECT_EQ(canvas.width(), 0u);
    EXPECT_EQ(canvas.height(), 7u);
    EXPECT_EQ(canvas.sizeBytes(), 0u);
}

}  // namespace
}  // namespace photocap::imaging
