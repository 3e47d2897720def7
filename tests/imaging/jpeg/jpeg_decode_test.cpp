// Decoded canvases compared pixel for pixel with canvases computed independently: from
// libjpeg-turbo's raw component planes through the picture models and imageToRGBA, from the
// library's own replication, or from fixtures whose decoded samples are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "imaging/picture/pixel_formulas.hpp"
#include "support/jpeg_reference.hpp"
#include "support/jpeg_checks.hpp"

namespace photocap::testing {
namespace {

using imaging::Canvas;

// Describes pictures as JpegFixture values, encodes them, sometimes patches the bytes at a
// segment's offset, and holds decodedCanvas to a canvas the decoder had no part in making. Case
// tables are walked in loops under SCOPED_TRACE, so a failure names its case. The colour model is
// stated by the test and handed to the reference, which makes the decoder's own choice of model
// part of what is checked. Many tests share the 37x29 fixture and hard-code that size. The last
// test compares decodeJpegRows with the canvas size and the buffer need it reports.
struct SamplingCase {
    const char* name;
    // One (horizontal, vertical) pair of factors for each component, in frame order. Only the
    // ratios between them set the chroma size, so {2,1} for all three components is still 4:4:4.
    std::vector<std::pair<int, int>> sampling;
};

// Every accepted chroma ratio, some of them in two spellings of the factors.
const std::vector<SamplingCase> samplingCases = {
    {"444", {{1, 1}, {1, 1}, {1, 1}}},
    {"444_as_2x1", {{2, 1}, {2, 1}, {2, 1}}},
    {"422", {{2, 1}, {1, 1}, {1, 1}}},
    {"422_as_4x1_2x1", {{4, 1}, {2, 1}, {2, 1}}},
    {"420", {{2, 2}, {1, 1}, {1, 1}}},
    {"420_as_4x2_2x1", {{4, 2}, {2, 1}, {2, 1}}},
    {"440", {{1, 2}, {1, 1}, {1, 1}}},
    {"411", {{4, 1}, {1, 1}, {1, 1}}},
    {"410", {{4, 2}, {1, 1}, {1, 1}}},
};

// Width comes first here, while the frame header stores height first; the test that patches the
// header has to swap them.
struct Size {
    std::uint32_t width, height;
};

// Odd sizes leave partial chroma blocks at the right and bottom edges.
const std::vector<Size> sizes = {{1, 1}, {7, 5}, {33, 17}, {70, 41}};

// Checks one file against both references. The ASSERTs keep an empty optional from being
// dereferenced, but they leave only this helper: the calling loop goes on with its next case. The
// decoded canvas is made once, so both comparisons judge the same result.
void expectBothIndependentDecodes(const Bytes& file, ExpectedModel model) {
    const Canvas decoded = decodedCanvas(file);
    const auto fromPlanes = canvasFromPlanes(file, model);
    ASSERT_TRUE(fromPlanes.has_value());
    expectSameCanvas(decoded, *fromPlanes);
    const auto fromScanlines = canvasFromScanlines(file, model);
    ASSERT_TRUE(fromScanlines.has_value());
    expectSameCanvas(decoded, *fromScanlines);
}

// Runs 9 ratios by 4 sizes by 3 scan layouts, less the combinations skipped below: 108 - 8 = 100
// decodes.
TEST(JpegDecode, EverySubsamplingRatioAndSizeMatchesBothIndependentDecodes) {
    for (const SamplingCase& c : samplingCases) {
        for (const Size& size : sizes) {
            for (JpegScans scans : {JpegScans::interleaved, JpegScans::progressive, JpegScans::perComponent}) {
                // More than 10 blocks per MCU cannot share one scan.
                int blocks = 0;
                // Blocks per MCU are the sum of h * v over the components. 4:2:0 written as 2x2,
                // 1x1, 1x1 gives 4 + 1 + 1 = 6, but written as 4x2, 2x1, 2x1 it gives 8 + 2 + 2 =
                // 12. Only that spelling goes over 10 and runs per component alone; 4:1:0 lands
                // exactly on the limit with 8 + 1 + 1.
                for (const auto& [h, v] : c.sampling) blocks += h * v;
                if (blocks > 10 && scans != JpegScans::perComponent) continue;
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " scans " + std::to_string(static_cast<int>(scans)));
                JpegFixture fixture;
                fixture.width = size.width;
                fixture.height = size.height;
                fixture.sampling = c.sampling;
                fixture.scans = scans;
                expectBothIndependentDecodes(encodeJpeg(fixture), ExpectedModel::yCbCr);
            }
        }
    }
}

// With 2x2 luma an MCU covers 16x16 pixels, so an interleaved 75x43 picture has 5 x 3 = 15 MCUs.
// Interval 1 puts a marker after 14 of them, which takes the marker number past RST7 and back to
// RST0; interval 2 ends on a short interval of one MCU; interval 5 restarts at each MCU row.
TEST(JpegDecode, RestartIntervalsAreHonoured) {
    for (unsigned interval : {1u, 2u, 5u}) {
        for (JpegScans scans : {JpegScans::interleaved, JpegScans::progressive}) {
            SCOPED_TRACE("interval " + std::to_string(interval));
            JpegFixture fixture;
            fixture.width = 75;
            fixture.height = 43;
            fixture.sampling = {{2, 2}, {1, 1}, {1, 1}};
            fixture.restartInterval = interval;
            fixture.scans = scans;
            const Bytes file = encodeJpeg(fixture);
            bool restartMarkers = false;
            for (std::size_t i = 0; i + 1 < file.size(); ++i) {
                // An 0xFF byte of entropy-coded data is followed by a stuffed 0x00, so in a scan
                // 0xFF with 0xD0 to 0xD7 is a restart marker. Writing the bound as i + 1 < size
                // also copes with a file of no bytes, where size - 1 would wrap.
                restartMarkers |= file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7;
            }
            // Without this the test would still pass if the encoder ignored restartInterval, and
            // would then show nothing about restarts.
            ASSERT_TRUE(restartMarkers);
            expectBothIndependentDecodes(file, ExpectedModel::yCbCr);
        }
    }
}

// Pairs a fixture with the model its markers and identifiers must lead to. The fixture's scans
// field does not matter to the model test, which sets its own.
struct ColourCase {
    const char* name;
    JpegFixture fixture;
    ExpectedModel model;
};

// Both sides are odd and not multiples of 8, so edge blocks are partial. Several tests below
// assert 37 and 29 as literals and have to change with these values.
JpegFixture colourFixture(JpegColour colour, std::vector<std::pair<int, int>> sampling = {}) {
    JpegFixture fixture;
    fixture.width = 37;
    fixture.height = 29;
    fixture.colour = colour;
    fixture.sampling = std::move(sampling);
    return fixture;
}

// Feeds both the model test and the test of canvases taken over. A new case is picked up by both,
// and must stay 37 wide because the second asserts that width.
std::vector<ColourCase> colourCases() {
    std::vector<ColourCase> cases;
    cases.push_back({"grey", colourFixture(JpegColour::grey), ExpectedModel::grey});
    // One component decodes the same whatever factors the frame states.
    cases.push_back({"grey_stated_2x2", colourFixture(JpegColour::grey, {{2, 2}}), ExpectedModel::grey});
    // The encoder's RGB: identifiers R, G, B and Adobe transform 0.
    cases.push_back({"rgb_adobe_and_ids", colourFixture(JpegColour::rgb), ExpectedModel::rgb});
    {
        JpegFixture s = colourFixture(JpegColour::rgb);
        // Plain numbers take away the R, G, B identifiers, so the Adobe transform is the only sign
        // of RGB left.
        s.ids = {1, 2, 3};
        cases.push_back({"rgb_by_adobe_transform_0", s, ExpectedModel::rgb});
    }
    {
        JpegFixture s = colourFixture(JpegColour::rgb);
        // The opposite of the case before: no Adobe marker, so only the identifiers R, G, B can
        // tell.
        s.adobe = false;
        cases.push_back({"rgb_by_identifiers", s, ExpectedModel::rgb});
    }
    {
        // The second and third components are stored at half size, 19x15 for a 37x29 picture, and
        // have to be scaled up although no YCbCr conversion follows.
        JpegFixture s = colourFixture(JpegColour::rgb, {{2, 2}, {1, 1}, {1, 1}});
        cases.push_back({"rgb_subsampled", s, ExpectedModel::rgb});
    }
    {
        // A JFIF marker makes it YCbCr whatever the identifiers and the Adobe marker say.
        JpegFixture s = colourFixture(JpegColour::rgb);
        // The Adobe marker stays in place, so JFIF has to win against two signs of RGB at once.
        s.jfif = true;
        cases.push_back({"rgb_identifiers_with_jfif", s, ExpectedModel::yCbCr});
    }
    {
        // Adobe transform 1 without JFIF: still RGB when the identifiers say so.
        JpegFixture s = colourFixture(JpegColour::yCbCr);
        s.jfif = false;
        s.adobe = true;
        s.ids = {'R', 'G', 'B'};
        cases.push_back({"rgb_identifiers_adobe_transform_1", s, ExpectedModel::rgb});
    }
    {
        JpegFixture s = colourFixture(JpegColour::yCbCr);
        s.jfif = false;
        s.adobe = true;
        // Differs from the case before only in keeping the encoder's identifiers, so the pair
        // shows that the identifiers alone turned that one into RGB.
        cases.push_back({"ycbcr_adobe_transform_1", s, ExpectedModel::yCbCr});
    }
    {
        JpegFixture s = colourFixture(JpegColour::yCbCr);
        // With neither marker present and no RGB identifiers, three components fall back to YCbCr.
        s.jfif = false;
        cases.push_back({"ycbcr_without_markers", s, ExpectedModel::yCbCr});
    }
    cases.push_back({"cmyk", colourFixture(JpegColour::cmyk), ExpectedModel::adobeCmyk});
    // The fourth component has to repeat the first one's factors, here 2x2; a frame where they
    // differ is refused.
    cases.push_back({"cmyk_2x2_1x1_1x1_2x2", colourFixture(JpegColour::cmyk, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}),
                     ExpectedModel::adobeCmyk});
    cases.push_back({"ycck", colourFixture(JpegColour::ycck), ExpectedModel::adobeYcck});
    cases.push_back({"ycck_2x2_1x1_1x1_2x2", colourFixture(JpegColour::ycck, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}),
                     ExpectedModel::adobeYcck});
    return cases;
}

// Each colour case is run both interleaved and progressive, since the choice of model must not
// depend on how the scans are laid out.
TEST(JpegDecode, ColourInterpretationsMatchTheirPictureModels) {
    for (const ColourCase& c : colourCases()) {
        for (JpegScans scans : {JpegScans::interleaved, JpegScans::progressive}) {
            SCOPED_TRACE(std::string(c.name) + (scans == JpegScans::progressive ? " progressive" : ""));
            JpegFixture fixture = c.fixture;
            fixture.scans = scans;
            const Bytes file = encodeJpeg(fixture);
            const auto expected = canvasFromPlanes(file, c.model);
            ASSERT_TRUE(expected.has_value());
            expectSameCanvas(decodedCanvas(file), *expected);
        }
    }
}

// Expects a file that has an APP14 segment. The offset skips 4 bytes of marker and length, then 11
// of payload: the 5 letters of Adobe and three 2-byte fields. The transform byte follows them. The
// file keeps its length, so offsets found earlier stay good.
Bytes patchAdobeTransform(Bytes file, std::uint8_t transform) {
    const std::size_t adobe = findSegment(file, 0xEE);
    file[adobe + 4 + 11] = transform;
    return file;
}

// The coded samples are the same as in the cmyk case; only the transform byte differs. The result
// must therefore change from the CMYK model to the YCCK one.
TEST(JpegDecode, FourComponentsWithAnyAdobeTransformButZeroAreYcck) {
    // CMYK samples under transform 1 are read as YCbCr giving C, M, Y.
    const Bytes file = patchAdobeTransform(encodeJpeg(colourFixture(JpegColour::cmyk)), 1);
    const auto expected = canvasFromPlanes(file, ExpectedModel::adobeYcck);
    ASSERT_TRUE(expected.has_value());
    expectSameCanvas(decodedCanvas(file), *expected);
}

// An APP0 of five bytes or more sets the JFIF state anew, on or off; a shorter one leaves it as it
// was. So JFIF followed by a longer JFXX ends as off and the identifiers give RGB, while JFIF
// followed by the four bytes JFXX stays on and gives YCbCr.
TEST(JpegDecode, TheLastApp0OfFiveBytesOrMoreDecidesJfif) {
    // RGB identifiers, no Adobe marker: RGB unless a JFIF marker is in force at EOI.
    JpegFixture base = colourFixture(JpegColour::rgb);
    base.adobe = false;
    struct Case {
        const char* name;
        std::vector<Bytes> app0Payloads;
        ExpectedModel model;
    };
    const std::vector<Case> cases = {
        // Five bytes are enough, where libjpeg-turbo itself would want fourteen.
        {"short_jfif_sets", {{'J', 'F', 'I', 'F', 0}}, ExpectedModel::yCbCr},
        {"jfxx_after_jfif_clears", {{'J', 'F', 'I', 'F', 0, 1, 2}, {'J', 'F', 'X', 'X', 0, 0x10}}, ExpectedModel::rgb},
        {"four_bytes_do_not_clear", {{'J', 'F', 'I', 'F', 0}, {'J', 'F', 'X', 'X'}}, ExpectedModel::yCbCr},
        {"jfif_after_other_sets", {{'A', 'V', 'I', '1', 0}, {'J', 'F', 'I', 'F', 0}}, ExpectedModel::yCbCr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegFixture fixture = base;
        // The segments go in as listed, and that order is what the test is about: the last one
        // long enough decides.
        for (const Bytes& payload : c.app0Payloads) fixture.extraSegments.push_back({0xE0, payload});
        const Bytes file = encodeJpeg(fixture);
        const auto expected = canvasFromPlanes(file, c.model);
        ASSERT_TRUE(expected.has_value());
        expectSameCanvas(decodedCanvas(file), *expected);
    }
}

TEST(JpegDecode, AnApp0AfterTheScanStillCounts) {
    JpegFixture fixture = colourFixture(JpegColour::rgb);
    fixture.adobe = false;
    Bytes file = encodeJpeg(fixture);
    // Replaces 0 bytes at the EOI, which inserts the segment between the scan data and the EOI.
    // The model cannot be settled when the scan is met, because this later segment turns RGB into
    // YCbCr.
    file = splice(file, findSegment(file, 0xD9), 0, segment(0xE0, {'J', 'F', 'I', 'F', 0}));
    const auto expected = canvasFromPlanes(file, ExpectedModel::yCbCr);
    ASSERT_TRUE(expected.has_value());
    expectSameCanvas(decodedCanvas(file), *expected);
}

// Flat 8x8 blocks at quality 100 decode to exactly their value, so the expected canvas follows
// from the fixture alone: each pixel takes the chroma of block floor((x >> s) / 8).
TEST(JpegDecode, KnownSamplesGiveTheExactCanvasForEveryRatio) {
    // The sum can pass 255 and wraps in the cast: component 2 at block (8, 4) gives 30 + 74 + 184
    // + 164 = 452, stored as 196. Fixture and expectation use the same function, so both wrap
    // alike. Neighbouring blocks differ by 23 across and 41 down, so a block taken from the wrong
    // place shows.
    auto blockValue = [](int c, std::uint32_t bx, std::uint32_t by) {
        return static_cast<std::uint8_t>(30 + 37 * c + 23 * bx + 41 * by);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> sampling;
        // Base-2 logarithms of the luma to chroma ratio: 4:1:0 has chroma at a quarter of the
        // width and half of the height, hence 2 and 1.
        unsigned xShift, yShift;
    };
    const std::vector<Case> cases = {
        {"444", {{1, 1}, {1, 1}, {1, 1}}, 0, 0}, {"422", {{2, 1}, {1, 1}, {1, 1}}, 1, 0},
        {"420", {{2, 2}, {1, 1}, {1, 1}}, 1, 1}, {"440", {{1, 2}, {1, 1}, {1, 1}}, 0, 1},
        {"411", {{4, 1}, {1, 1}, {1, 1}}, 2, 0}, {"410", {{4, 2}, {1, 1}, {1, 1}}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegFixture fixture;
        fixture.width = 69;
        fixture.height = 35;
        fixture.quality = 100;
        fixture.sampling = c.sampling;
        // The coordinates are those of the component's own plane, so a chroma block of 8x8 samples
        // covers more than 8x8 pixels when subsampled.
        fixture.sample = [&](int comp, std::uint32_t x, std::uint32_t y) { return blockValue(comp, x / 8, y / 8); };
        const Canvas decoded = decodedCanvas(encodeJpeg(fixture));
        ASSERT_EQ(decoded.width(), 69u);
        ASSERT_EQ(decoded.height(), 35u);
        Canvas expected = Canvas::allocateChecked(69, 35);
        for (std::uint32_t y = 0; y < 35; ++y) {
            for (std::uint32_t x = 0; x < 69; ++x) {
                // For 4:1:0 at x = 40, cx is 10: the pixel takes luma block 5 but chroma block 1.
                // Chroma is repeated, not smoothed, or pixels near block borders would differ.
                const std::uint32_t cx = x >> c.xShift, cy = y >> c.yShift;
                const imaging::Rgb8 rgb =
                    imaging::yCbCrToRgb(blockValue(0, x / 8, y / 8), blockValue(1, cx / 8, cy / 8), blockValue(2, cx / 8, cy / 8));
                std::uint8_t* px = expected.row(y) + 4 * std::size_t{x};
                px[0] = rgb.r;
                px[1] = rgb.g;
                px[2] = rgb.b;
                px[3] = 255;
            }
        }
        expectSameCanvas(decoded, expected);
    }
}

// Grey has no colour conversion that could round the channels apart, so red, green and blue must
// be equal bit for bit.
TEST(JpegDecode, GreyGivesEqualColourSamplesAndOpaqueAlpha) {
    const Canvas canvas = decodedCanvas(encodeJpeg(colourFixture(JpegColour::grey)));
    for (std::size_t i = 0; i < canvas.sizeBytes(); i += 4) {
        const std::uint8_t* px = canvas.data() + i;
        ASSERT_EQ(px[0], px[1]);
        ASSERT_EQ(px[0], px[2]);
        ASSERT_EQ(px[3], 255);
    }
}

// An empty picture is a success, not an error, and the side that is not zero is kept: 16x0 comes
// back as 16x0 with no bytes. The scan of the unpatched picture is still in the file.
TEST(JpegDecode, ZeroWidthOrHeightGivesAnEmptyCanvas) {
    for (const Size size : {Size{0, 16}, Size{16, 0}, Size{0, 0}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Bytes file = encodeJpeg(JpegFixture{});
        const std::size_t sof = findSegment(file, 0xC0);
        // Offsets count from the marker's 0xFF: 2 bytes of marker, 2 of length, 1 of precision,
        // then height and width, each high byte first.
        file[sof + 5] = static_cast<std::uint8_t>(size.height >> 8);
        file[sof + 6] = static_cast<std::uint8_t>(size.height);
        file[sof + 7] = static_cast<std::uint8_t>(size.width >> 8);
        file[sof + 8] = static_cast<std::uint8_t>(size.width);
        const Canvas canvas = decodedCanvas(file);
        EXPECT_EQ(canvas.width(), size.width);
        EXPECT_EQ(canvas.height(), size.height);
        EXPECT_EQ(canvas.sizeBytes(), 0u);
    }
}

TEST(JpegDecode, ExifOrientationLeavesTheStoredOrientation) {
    // An EXIF block asking for a 90 degree turn (orientation 6).
    const Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    // The two files differ only in the EXIF segment. A decoder that applied the turn would give
    // 29x37.
    JpegFixture plain = colourFixture(JpegColour::yCbCr, {{2, 1}, {1, 1}, {1, 1}});
    JpegFixture turned = plain;
    turned.extraSegments.push_back({0xE1, exif});
    const Canvas decoded = decodedCanvas(encodeJpeg(turned));
    EXPECT_EQ(decoded.width(), 37u);
    EXPECT_EQ(decoded.height(), 29u);
    expectSameCanvas(decoded, decodedCanvas(encodeJpeg(plain)));
}

TEST(JpegDecode, BytesBetweenSegmentsAreSkipped) {
    const Bytes file = encodeJpeg(colourFixture(JpegColour::yCbCr, {{2, 2}, {1, 1}, {1, 1}}));
    const Canvas expected = decodedCanvas(file);
    const std::size_t sof = findSegment(file, 0xC0);
    const std::size_t eoi = findSegment(file, 0xD9);
    struct Case {
        const char* name;
        std::size_t at;
        Bytes junk;
    };
    // Each splice starts from the untouched file, so sof and eoi hold for every case. In the
    // second case the order of the bytes counts: 0xFF 0x00 is skipped as a pair, and the two 0xFF
    // after it become fill before the SOF's own 0xFF.
    const std::vector<Case> cases = {
        {"junk_before_sof", sof, {0x00, 0x12, 0x34}},
        {"stuffed_zero_and_fill_before_sof", sof, {0xFF, 0x00, 0xFF, 0xFF}},
        {"restart_marker_outside_scan", sof, {0xFF, 0xD3}},
        {"junk_after_scan_data", eoi, {0x12, 0x34, 0x56}},
        {"restart_marker_after_last_interval", eoi, {0xFF, 0xD0}},
        {"com_segment", sof, segment(0xFE, {'h', 'i'})},
        {"other_app_segment", sof, segment(0xE5, {1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameCanvas(decodedCanvas(splice(file, c.at, 0, c.junk)), expected);
    }
    // Nothing after EOI is read.
    Bytes trailing = file;
    // These bytes would be a DHT with length 1, below the 2 bytes the length field itself takes.
    // Reading on past the EOI would therefore end in an error, not just go unnoticed.
    trailing.insert(trailing.end(), {0xFF, 0xC4, 0x00, 0x01, 0x99});
    expectSameCanvas(decodedCanvas(trailing), expected);
}

TEST(JpegDecode, SequentialScanParametersAreNotLookedAt) {
    // Ss, Se, Ah, Al of a baseline scan set to values only a progressive scan could mean.
    Bytes file = encodeJpeg(colourFixture(JpegColour::yCbCr));
    const Canvas expected = decodedCanvas(file);
    const std::size_t sos = findSegment(file, 0xDA);
    // Skips 4 bytes of marker and length, 1 of component count and 2 for each of the 3 components.
    // Ss, Se and the shared Ah/Al byte follow. It holds for one interleaved scan of three
    // components.
    const std::size_t params = sos + 4 + 1 + 2 * 3;
    file[params] = 5;
    file[params + 1] = 9;
    file[params + 2] = 0x21;
    expectSameCanvas(decodedCanvas(file), expected);
}

// A missing quantisation table is not an error, whereas a missing Huffman table that a scan uses
// is.
TEST(JpegDecode, AnUndefinedQuantisationTableGivesMidGrey) {
    // Without its table every coefficient dequantises to 0: sample 128 everywhere.
    JpegFixture fixture = colourFixture(JpegColour::grey);
    Bytes file = encodeJpeg(fixture);
    const std::size_t dqt = findSegment(file, 0xDB);
    file = splice(file, dqt, partAt(file, dqt).size, {});
    const Canvas canvas = decodedCanvas(file);
    ASSERT_EQ(canvas.width(), 37u);
    for (std::size_t i = 0; i < canvas.sizeBytes(); i += 4) {
        ASSERT_EQ(canvas.data()[i], 128) << "at byte " << i;
    }
}

// A decode may be given an earlier canvas to write into. Any pixel it fails to write would keep
// the old bytes, so the result is compared with a decode into fresh memory.
TEST(JpegDecode, ACanvasTakenOverShowsNothingOfThePictureBefore) {
    // Every colour model, every kind of scan, restart intervals, and a picture of no coefficients.
    std::vector<std::pair<std::string, Bytes>> files;
    for (const ColourCase& c : colourCases()) files.emplace_back(c.name, encodeJpeg(c.fixture));
    for (JpegScans scans : {JpegScans::progressive, JpegScans::perComponent}) {
        JpegFixture fixture = colourFixture(JpegColour::yCbCr, {{2, 2}, {1, 1}, {1, 1}});
        fixture.scans = scans;
        fixture.restartInterval = 2;
        files.emplace_back("scans " + std::to_string(static_cast<int>(scans)), encodeJpeg(fixture));
    }
    {
        // All coefficients dequantise to 0 here, the case where a decoder that passes over empty
        // blocks would leave old pixels standing.
        Bytes file = encodeJpeg(colourFixture(JpegColour::grey));
        const std::size_t dqt = findSegment(file, 0xDB);
        files.emplace_back("no_quantisation_table", splice(file, dqt, partAt(file, dqt).size, {}));
    }
    for (const auto& [name, file] : files) {
        const Canvas fresh = decodedCanvas(file);
        ASSERT_EQ(fresh.width(), 37u) << name;
        // The earlier canvas as wide and high, turned, or of other bytes, filled with a sample no
        // decode of these files makes.
        struct Earlier {
            std::uint32_t width, height;
            bool takenOver;
        };
        // Reuse depends on the byte count, not the shape: 37x29 and 29x37 both take 4292 bytes,
        // 38x29 takes 4408. For the last one the address is not checked.
        for (const Earlier earlier : {Earlier{37, 29, true}, Earlier{29, 37, true}, Earlier{38, 29, false}}) {
            SCOPED_TRACE(name + " after " + std::to_string(earlier.width) + "x" + std::to_string(earlier.height));
            Canvas stale = Canvas::allocateChecked(earlier.width, earlier.height);
            std::fill(stale.bytes().begin(), stale.bytes().end(), std::uint8_t{0xA5});
            // Taken before the move and afterwards only compared as an address, never read
            // through.
            const std::uint8_t* block = stale.data();
            const Canvas decoded = decodedCanvas(file, std::move(stale));
            if (earlier.takenOver) {
                EXPECT_EQ(decoded.data(), block);
            }
            expectSameCanvas(decoded, fresh);
        }
    }
}

}  // namespace
}  // namespace photocap::testing

namespace photocap::testing {
namespace {

// The decode that drops its rows gives the size of the canvas decodeJpeg makes, the empty ones
// included, and tells the coefficient buffers only of a picture that needs them for all its scans.
TEST(JpegDecodeRows, GivesTheCanvasSizeAndTellsTheWholePictureBuffers) {
    struct Case {
        const char* name;
        JpegFixture fixture;
        bool wholePicture;
    };
    std::vector<Case> cases;
    for (const JpegScans scans : {JpegScans::interleaved, JpegScans::perComponent, JpegScans::progressive}) {
        JpegFixture fixture;
        fixture.width = 70;
        fixture.height = 41;
        fixture.sampling = {{2, 2}, {1, 1}, {1, 1}};
        fixture.scans = scans;
        // Scans that each carry only part of the picture's data need all coefficients held until
        // the last one; a single interleaved scan does not.
        cases.push_back({scans == JpegScans::interleaved    ? "interleaved"
                         : scans == JpegScans::perComponent ? "per component"
                                                            : "progressive",
                         fixture, scans != JpegScans::interleaved});
    }
    JpegFixture grey;
    grey.colour = JpegColour::grey;
    grey.width = 7;
    grey.height = 5;
    cases.push_back({"grey", grey, false});
    JpegFixture cmyk;
    // Four components and a restart after each MCU still fit one scan, so neither calls for
    // whole-picture buffers.
    cmyk.colour = JpegColour::cmyk;
    cmyk.restartInterval = 1;
    cases.push_back({"cmyk with restarts", cmyk, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = encodeJpeg(c.fixture);
        // Being optional tells a callback that was called with 0 from one that was never called.
        // The test wants the call in each case, with 0 where no buffer for the whole picture is
        // needed.
        std::optional<std::uint64_t> told;
        const auto size = imaging::decodeJpegRows(file, [&](std::uint64_t bytes) { told = bytes; });
        ASSERT_TRUE(size) << size.error().text;
        const Canvas canvas = decodedCanvas(file);
        EXPECT_EQ(*size, std::make_pair(canvas.width(), canvas.height()));
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told > 0, c.wholePicture) << *told;
    }
    Bytes empty = encodeJpeg(JpegFixture{});
    empty[findSegment(empty, 0xC0) + 6] = 0;  // the height's low byte: 16 becomes 0
    EXPECT_EQ(imaging::decodeJpegRows(empty), std::make_pair(std::uint32_t{16}, std::uint32_t{0}));
}

}  // namespace
}  // namespace photocap::testing
