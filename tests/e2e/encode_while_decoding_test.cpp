// Encoding the rows above the captions while a JPEG is still being decoded: the same file as
// encoding after drawing, whatever height the captions reach, and a decode that fails after pieces
// were made ahead ends the run exactly as it always did, with no output file.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <variant>

#include "imaging/caption/captions.hpp"
#include "imaging/decode_picture.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "platform/cores.hpp"
#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/run_tool.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {

// Writes into memory.
class MemorySink final : public ByteSink {
public:
    Result<> write(std::span<const std::uint8_t> data) override {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return {};
    }
    Bytes bytes;
};

// 1500 x 2400: a 10.8 MB filtered stream, 20 pieces, most of them above the captions.
Bytes tallJpeg() {
    JpegFixture fixture;
    fixture.width = 1500;
    fixture.height = 2400;
    fixture.sampling = {{2, 2}, {1, 1}, {1, 1}};
    return encodeJpeg(fixture);
}

Bytes captionedPng(const Bytes& jpeg, const imaging::Font& font, const imaging::CaptionTexts& texts,
                   imaging::PngWriter& writer, bool whileDecoding) {
    const auto ahead = whileDecoding ? writer.makePiecesAhead(imaging::captionReach(font, texts)) : nullptr;
    auto picture = imaging::decodePicture(jpeg, ahead.get());
    EXPECT_TRUE(picture);
    if (!picture) return {};
    imaging::Canvas canvas = imaging::imageToRGBA(std::move(*picture));
    imaging::drawCaptions(canvas, font, texts);
    MemorySink sink;
    EXPECT_TRUE(writer.write(canvas, sink, ahead.get()));
    return sink.bytes;
}

TEST(EncodingWhileDecoding, SameFileWhateverHeightTheCaptionsReach) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    auto font = imaging::parseFont(readFile(fontPath()));
    ASSERT_TRUE(font);
    const Bytes jpeg = tallJpeg();
    struct Case {
        const char* name;
        imaging::CaptionTexts texts;
    };
    const Case cases[] = {
        {"all seven lines", imaging::captionTexts({.focalLengthIn35mmFilm = "50", .fNumber = "\"28/10\"",
                                                   .iso = "200", .make = "\"ACME\"", .model = "\"C10\"",
                                                   .shootingTime = "2021-05-22 14:03:11 +0000 UTC",
                                                   .fileName = "IMG_0001.JPG"})},
        {"only the lowest line", {"ISO  200", "", "", "", "", "", ""}},
        {"accents on the top line", {"", "", "", "", "", "", "\xC3\x89\xC3\x85\xC3\x82"}},
        {"nothing drawn", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imaging::PngWriter plainWriter(1);
        const Bytes plain = captionedPng(jpeg, *font, c.texts, plainWriter, false);
        for (unsigned threads : {2u, 4u, platform::availableCores()}) {
            SCOPED_TRACE(threads);
            imaging::PngWriter writer(threads);
            EXPECT_TRUE(captionedPng(jpeg, *font, c.texts, writer, true) == plain);
        }
    }
}

TEST(EncodingWhileDecoding, ADecodeFailingAfterPiecesWereMadeLeavesNoFile) {
    // The scan's last tenth cut out, the EOI kept: only the library sees the data end, with nine
    // tenths of the rows, and so most pieces above the captions, already made.
    const Bytes whole = tallJpeg();
    const std::size_t sos = findSegment(whole, 0xDA);
    const JpegPart data = partAt(whole, sos + partAt(whole, sos).size);
    const std::size_t kept = data.size * 9 / 10;
    const Bytes cut = splice(whole, data.offset + kept, data.size - kept, {});
    const Bytes photo = jpegWithExif(fullTiff(), std::span(cut).subspan(2));
    const auto expected = imaging::decodePicture(photo);
    ASSERT_FALSE(expected);

    PhotoTree tree;
    tree.write("IMG_0001.JPG", photo);
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, fullTiffReport("IMG_0001.JPG"));
    EXPECT_EQ(withoutTimestamp(result.err), expected.error().text + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(tree.output()));
}

}  // namespace
}  // namespace photocap::testing
