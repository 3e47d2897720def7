// A captioned canvas written as a PNG file to look at, encoded by libspng so that the picture does
// not depend on our own PNG writer.

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "imaging/caption/captions.hpp"
#include "support/caption_fixtures.hpp"
#include "support/test_data.hpp"

namespace photocap::imaging {
namespace {

using caption_test::filledCanvas;

bool writePng(const Canvas& canvas, const std::string& path) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{canvas.width(), canvas.height(), 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(ctx.get(), &ihdr);
    if (spng_encode_image(ctx.get(), canvas.data(), canvas.sizeBytes(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        return false;
    }
    std::size_t size = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &error), std::free);
    if (!png) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.get(), 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// A picture to look at: the seven lines of a realistic photo over a gradient, written to the
// temporary folder. Every line must leave ink between its baseline and the line above.
TEST(Captions, CaptionedCanvasPicture) {
    PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
    auto font = caption_test::realFont();
    ASSERT_TRUE(font);
    Canvas canvas = filledCanvas(1400, 800);
    for (std::uint32_t y = 0; y < canvas.height(); ++y) {
        for (std::uint32_t x = 0; x < canvas.width(); ++x) {
            std::uint8_t* p = canvas.row(y) + 4 * std::size_t{x};
            p[0] = static_cast<std::uint8_t>(x * 255 / canvas.width());
            p[1] = static_cast<std::uint8_t>(y * 255 / canvas.height());
            p[2] = 160;
            p[3] = 255;
        }
    }
    drawCaptions(canvas, *font, captionTexts({
        .focalLengthIn35mmFilm = "50",
        .fNumber = "\"28/10\"",
        .iso = "[100,100]",
        .make = "\"Canon\"",
        .model = "\"Canon EOS 5D Mark IV\"",
        .shootingTime = "2021-05-22 14:03:11.5 +0200 CEST",
        .fileName = "IMG_0001.JPG",
    }));
    for (std::uint32_t n = 0; n < 7; ++n) {
        const std::uint32_t baseline = canvas.height() - (32 + 102 * n);
        bool inked = false;
        for (std::uint32_t x = 32; x < 400 && !inked; ++x) {
            inked = caption_test::pixelAt(canvas, x, baseline - 20) == caption_test::Rgba{200, 100, 0, 255};
        }
        EXPECT_TRUE(inked) << "line " << n;
    }
    const std::string path = ::testing::TempDir() + "photocap_captions.png";
    ASSERT_TRUE(writePng(canvas, path)) << path;
    std::printf("captioned canvas written to %s\n", path.c_str());
}

}  // namespace
}  // namespace photocap::imaging
