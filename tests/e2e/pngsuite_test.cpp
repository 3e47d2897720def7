// Every file of the PNG test suite as a photo: an EXIF segment in a private ancillary chunk after
// IHDR gets it past the metadata stage, so the picture stage decodes it. Good files come out as
// their own pixels; broken ones stop the run with the text of their fault.

#include <gtest/gtest.h>
#include <spng.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "support/exif_builder.hpp"
#include "support/png_builder.hpp"
#include "support/run_tool.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

fs::path suiteFolder() { return pngSuiteFolder(); }

Bytes photoTiff() {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::make, "ACME").ascii(tiffTag::model, "C10");
    tiff.exif().ascii(tiffTag::dateTimeOriginal, "2021:05:22 14:03:11").rationals(tiffTag::fNumber, {{28, 10}})
        .shorts(tiffTag::isoSpeedRatings, {200}).shorts(tiffTag::focalLengthIn35mmFilm, {50});
    return tiff.build();
}

struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight
};

// libspng's decode of a file into RGBA of 8 or 16 bits per sample, and its bit depth.
struct LibraryDecode {
    std::uint32_t width = 0, height = 0;
    unsigned bitDepth = 0;
    std::vector<std::uint8_t> bytes;
};

LibraryDecode decodeWithLibspng(const Bytes& file, int format, int flags) {
    LibraryDecode out;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, format, &size) == 0) {
        out.bytes.resize(size);
        if (spng_decode_image(ctx, out.bytes.data(), size, format, flags) == 0) {
            out.width = ihdr.width;
            out.height = ihdr.height;
            out.bitDepth = ihdr.bit_depth;
        }
    }
    spng_ctx_free(ctx);
    return out;
}

// The samples as stored, 8 bits straight: what a viewer shows of the written file.
Decoded decodePlain(const Bytes& file) {
    LibraryDecode decoded = decodeWithLibspng(file, SPNG_FMT_RGBA8, 0);
    return {decoded.width, decoded.height, std::move(decoded.bytes)};
}

// The suite file as it comes out of the tool: decoded, held in the canvas and written again.
Decoded throughTheCanvas(const Bytes& file) {
    const LibraryDecode decoded = decodeWithLibspng(file, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS);
    std::vector<std::uint16_t> wide(decoded.bytes.size() / 2);
    std::memcpy(wide.data(), decoded.bytes.data(), decoded.bytes.size());
    Decoded d{decoded.width, decoded.height, std::vector<std::uint8_t>(wide.size())};
    const bool eightBit = decoded.bitDepth <= 8;
    for (std::size_t i = 0; i < wide.size(); i += 4) {
        // The canvas keeps 8 bits per sample: the high byte, colour premultiplied by the floor
        // formulas; the writer then straightens it again.
        const std::uint32_t a16 = wide[i + 3];
        std::uint8_t premultiplied[4];
        for (int c = 0; c < 3; ++c) {
            premultiplied[c] = static_cast<std::uint8_t>(
                eightBit ? (wide[i + c] >> 8) * 257u * (a16 >> 8) / 255u / 256u : wide[i + c] * a16 / 65535u / 256u);
        }
        premultiplied[3] = static_cast<std::uint8_t>(a16 >> 8);
        const std::uint32_t a = premultiplied[3];
        for (int c = 0; c < 3; ++c) {
            d.rgba[i + c] = static_cast<std::uint8_t>(
                a == 255 ? premultiplied[c] : a == 0 ? 0 : premultiplied[c] * 65535u / a / 256u);
        }
        d.rgba[i + 3] = premultiplied[3];
    }
    return d;
}

const std::map<std::string, std::string> brokenFileTexts = {
    {"xc1n0g08.png", "png: unsupported feature: bit depth 8, color type 1"},
    {"xc9n2c08.png", "png: unsupported feature: bit depth 8, color type 9"},
    {"xcrn0g04.png", "image: unknown format"},
    {"xcsn0g01.png", "png: invalid format: invalid checksum"},
    {"xd0n2c08.png", "png: unsupported feature: bit depth 0, color type 2"},
    {"xd3n2c08.png", "png: unsupported feature: bit depth 3, color type 2"},
    {"xd9n2c08.png", "png: unsupported feature: bit depth 99, color type 2"},
    {"xdtn0g01.png", "png: invalid format: chunk out of order"},
    {"xhdn0g08.png", "png: invalid format: invalid checksum"},
    {"xlfn0g04.png", "image: unknown format"},
    {"xs1n0g01.png", "image: unknown format"},
    {"xs2n0g01.png", "image: unknown format"},
    {"xs4n0g01.png", "image: unknown format"},
    {"xs7n0g01.png", "image: unknown format"},
};

TEST(PngSuiteAsPhotos, DecodeToTheirOwnPixelsOrStopWithTheirFault) {
    PHOTOCAP_NEED_TEST_DATA(suiteFolder());
    const Bytes segment = exifSegment(photoTiff());
    int good = 0, broken = 0;
    for (const auto& entry : fs::directory_iterator(suiteFolder())) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        PhotoTree tree;
        tree.write(name, insertChunkAfterIhdr(readFile(entry.path()), "prVt", segment));
        const RunResult result = tree.run();
        ASSERT_EQ(result.signal, 0) << name;
        if (name[0] == 'x') {
            ++broken;
            EXPECT_EQ(result.status, 1) << name;
            EXPECT_EQ(withoutTimestamp(result.err), brokenFileTexts.at(name) + "\n") << name;
            continue;
        }
        ++good;
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const Decoded expected = throughTheCanvas(readFile(entry.path()));
        const Decoded written = decodePlain(tree.readOutput(name));
        ASSERT_EQ(written.width, expected.width) << name;
        ASSERT_EQ(written.height, expected.height) << name;
        // The caption lines start at x = 32: only pixels right of that may differ.
        for (std::uint32_t y = 0; y < expected.height; ++y) {
            for (std::uint32_t x = 0; x < std::min<std::uint32_t>(32, expected.width); ++x) {
                const std::size_t i = 4 * (std::size_t{y} * expected.width + x);
                ASSERT_TRUE(std::equal(&written.rgba[i], &written.rgba[i] + 4, &expected.rgba[i]))
                    << name << " differs at " << x << "," << y << ": " << int(written.rgba[i]) << "," << int(written.rgba[i + 1]) << "," << int(written.rgba[i + 2]) << "," << int(written.rgba[i + 3]) << " vs " << int(expected.rgba[i]) << "," << int(expected.rgba[i + 1]) << "," << int(expected.rgba[i + 2]) << "," << int(expected.rgba[i + 3]);
            }
        }
    }
    EXPECT_EQ(broken, static_cast<int>(brokenFileTexts.size()));
    EXPECT_GT(good, 150);
}

}  // namespace
}  // namespace photocap::testing
