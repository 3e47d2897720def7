// Every file of the PNG test suite: the good ones decode to exactly the canvas that an
// independent decoder's RGBA output gives through the floor formulas, the broken ones stop with
// the text their fault calls for.

#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_decode/canvas_match.hpp"
#include "imaging/png_decode/png_decoder.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;
using imaging::Picture;

fs::path suiteFolder() { return pngSuiteFolder(); }

std::vector<std::string> suiteFiles(bool broken) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(suiteFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == broken) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Reference {
    std::uint32_t width = 0, height = 0;
    unsigned bitDepth = 0, colourType = 0;
    bool hasTrns = false;
    std::vector<std::uint8_t> canvas;
};

// libspng's own RGBA output (8-bit, or 16-bit for 16-bit files), tRNS applied, made
// premultiplied by the floor formulas written out here.
Reference referenceCanvas(const std::vector<std::uint8_t>& file) {
    Reference ref;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(ctx.get(), file.data(), file.size());
    spng_ihdr ihdr{};
    EXPECT_EQ(spng_get_ihdr(ctx.get(), &ihdr), 0);
    ref.width = ihdr.width;
    ref.height = ihdr.height;
    ref.bitDepth = ihdr.bit_depth;
    ref.colourType = ihdr.color_type;
    spng_trns trns{};
    ref.hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
    const bool wide = ihdr.bit_depth == 16;
    const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    std::size_t size = 0;
    EXPECT_EQ(spng_decoded_image_size(ctx.get(), format, &size), 0);
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(spng_decode_image(ctx.get(), out.data(), out.size(), format, SPNG_DECODE_TRNS), 0);

    const std::size_t pixels = std::size_t{ref.width} * ref.height;
    ref.canvas.resize(4 * pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 4; ++c) {
            std::uint32_t v, a;
            if (wide) {
                const auto* s = reinterpret_cast<const std::uint16_t*>(out.data()) + 4 * i;
                v = s[c];
                a = s[3];
                ref.canvas[4 * i + c] = static_cast<std::uint8_t>(c == 3 ? a / 256 : v * a / 65535 / 256);
            } else {
                v = out[4 * i + c];
                a = out[4 * i + 3];
                ref.canvas[4 * i + c] = static_cast<std::uint8_t>(c == 3 ? a : v * 257 * a / 255 / 256);
            }
        }
    }
    return ref;
}

// The picture model that colour type, bit depth and tRNS call for.
std::size_t expectedModel(const Reference& ref) {
    auto index = [](auto model) { return Picture(std::move(model)).index(); };
    const bool wide = ref.bitDepth == 16;
    switch (ref.colourType) {
        case 0:
            if (ref.hasTrns) return wide ? index(imaging::StraightRgba16{}) : index(imaging::StraightRgba8{});
            return wide ? index(imaging::Grey16{}) : index(imaging::Grey8{});
        case 2:
            if (ref.hasTrns) return wide ? index(imaging::StraightRgba16{}) : index(imaging::StraightRgba8{});
            return wide ? index(imaging::PremultipliedRgba16{}) : index(imaging::Canvas{});
        case 3: return index(imaging::Palette8{});
        default: return wide ? index(imaging::StraightRgba16{}) : index(imaging::StraightRgba8{});
    }
}

class GoodSuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(GoodSuiteFile, DecodesToTheReferenceCanvas) {
    const std::vector<std::uint8_t> file = readFile(suiteFolder() / GetParam());
    const Reference ref = referenceCanvas(file);
    auto picture = imaging::decodePng(file);
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_EQ(picture->index(), expectedModel(ref));
    const imaging::Canvas canvas = imaging::imageToRGBA(std::move(*picture));
    EXPECT_TRUE(canvasEquals(canvas, ref.width, ref.height, ref.canvas));
}

// The fault of each broken file, and the text it stops with.
const std::map<std::string, std::string> brokenFileTexts = {
    {"xc1n0g08.png", "png: unsupported feature: bit depth 8, color type 1"},   // colour type 1
    {"xc9n2c08.png", "png: unsupported feature: bit depth 8, color type 9"},   // colour type 9
    {"xcrn0g04.png", "image: unknown format"},                                 // CR LF damaged in the signature
    {"xcsn0g01.png", "png: invalid format: invalid checksum"},                 // IDAT CRC
    {"xd0n2c08.png", "png: unsupported feature: bit depth 0, color type 2"},   // bit depth 0
    {"xd3n2c08.png", "png: unsupported feature: bit depth 3, color type 2"},   // bit depth 3
    {"xd9n2c08.png", "png: unsupported feature: bit depth 99, color type 2"},  // bit depth 99
    {"xdtn0g01.png", "png: invalid format: chunk out of order"},               // IEND with no IDAT before it
    {"xhdn0g08.png", "png: invalid format: invalid checksum"},                 // IHDR CRC
    {"xlfn0g04.png", "image: unknown format"},                                 // CR LF turned into LF LF
    {"xs1n0g01.png", "image: unknown format"},                                 // signature byte 1: 0x09
    {"xs2n0g01.png", "image: unknown format"},                                 // signature byte 2: 'Q'
    {"xs4n0g01.png", "image: unknown format"},                                 // signature byte 4: 'g'
    {"xs7n0g01.png", "image: unknown format"},                                 // signature byte 7: 0x20
};

class BrokenSuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenSuiteFile, StopsWithTheTextOfItsFault) {
    auto expected = brokenFileTexts.find(GetParam());
    ASSERT_NE(expected, brokenFileTexts.end()) << "no expected text for " << GetParam();
    auto picture = imaging::decodePng(readFile(suiteFolder() / GetParam()));
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().text, expected->second);
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param.substr(0, info.param.find('.'));
}

INSTANTIATE_TEST_SUITE_P(PngSuite, GoodSuiteFile, ::testing::ValuesIn(suiteFiles(false)), testName);
INSTANTIATE_TEST_SUITE_P(PngSuite, BrokenSuiteFile, ::testing::ValuesIn(suiteFiles(true)), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoodSuiteFile);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BrokenSuiteFile);

TEST(PngSuite, IsThere) {
    PHOTOCAP_NEED_TEST_DATA(suiteFolder());
    EXPECT_EQ(suiteFiles(true).size(), brokenFileTexts.size());
    EXPECT_FALSE(suiteFiles(false).empty());
}

}  // namespace
}  // namespace photocap::testing
