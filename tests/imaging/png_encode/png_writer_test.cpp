// The PNG writer end to end: the exact chunk layout, the colour type, the filtered rows against a
// sequential encoder, the size test, failing sinks, and output that does not depend on the thread
// count. That libspng reads the files to the canvas's pixels is checked in
// png_writer_libspng_test.cpp.

#include "imaging/png_encode/png_writer.hpp"

#include <gtest/gtest.h>


#include "imaging/png_encode/parallel_deflate.hpp"
#include "support/png_checks.hpp"
#include "platform/cores.hpp"

namespace photocap::imaging {
namespace {

using pngtest::Bytes;
using pngtest::encode;

TEST(PngWriter, OneTranslucentPixelAnywhereMakesColourType6) {
    // Larger than one task of the parallel alpha scan, so the pixel may sit in any task's share.
    for (std::size_t at : {std::size_t{0}, std::size_t{1048575}, std::size_t{1048576}, std::size_t{1100 * 1000 - 1}}) {
        SCOPED_TRACE(at);
        Canvas canvas = pngtest::photoLikeCanvas(1100, 1000);
        canvas.data()[4 * at + 3] = 254;
        const auto chunks = pngtest::readChunks(encode(canvas));
        ASSERT_TRUE(chunks);
        EXPECT_EQ((*chunks)[0].data[9], 6);
    }
}

TEST(PngWriter, LaysOutSignatureHeaderIdatChunksAndEnd) {
    const Canvas canvas = pngtest::photoLikeCanvas(640, 480, 1);
    PngWriter writer(3);
    pngtest::RecordingSink sink;
    ASSERT_TRUE(writer.write(canvas, sink));
    const Bytes png = sink.joined();
    const auto chunks = pngtest::readChunks(png);
    ASSERT_TRUE(chunks);
    ASSERT_GE(chunks->size(), 4u);  // enough data for several IDAT chunks

    const pngtest::Chunk& header = chunks->front();
    EXPECT_EQ(header.type, "IHDR");
    const Bytes expectedHeader = {0, 0, 2, 128, 0, 0, 1, 224, 8, 6, 0, 0, 0};
    EXPECT_EQ(header.data, expectedHeader);

    for (std::size_t i = 1; i + 1 < chunks->size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*chunks)[i].type, "IDAT");
        if (i + 2 < chunks->size()) {
            EXPECT_EQ((*chunks)[i].data.size(), 32768u);
        } else {
            EXPECT_GT((*chunks)[i].data.size(), 0u);
            EXPECT_LE((*chunks)[i].data.size(), 32768u);
        }
    }
    for (const auto& chunk : *chunks) EXPECT_TRUE(chunk.crcValid) << chunk.type;
    EXPECT_EQ(chunks->back().type, "IEND");
    EXPECT_TRUE(chunks->back().data.empty());
    const Bytes endChunk = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(endChunk.begin(), endChunk.end(), png.end() - 12));

    // The signature, then whole chunks only, once complete: IHDR and IEND in writes of their own.
    ASSERT_EQ(sink.writes.size(), 4u);
    EXPECT_EQ(sink.writes[0].size(), 8u);
    EXPECT_EQ(sink.writes[1].size(), 12 + header.data.size());
    EXPECT_EQ(sink.writes[2].size(), png.size() - 8 - sink.writes[1].size() - 12);
    EXPECT_EQ(sink.writes[3].size(), 12u);

    const Bytes stream = pngtest::idatStream(*chunks);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0x9C);
    const auto filtered = pngtest::inflateZlib(stream);
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->size(), 480u * (1 + 640 * 4));
    const uLong adler = adler32(adler32(0, nullptr, 0), filtered->data(), static_cast<uInt>(filtered->size()));
    EXPECT_EQ(pngtest::bigEndian32(&stream[stream.size() - 4]), adler);
}

TEST(PngWriter, RefusesACanvasWithoutPixelsBeforeWritingAnything) {
    struct Case {
        std::uint32_t width, height;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "png: invalid format: invalid image size: 0x0"},
        {0, 7, "png: invalid format: invalid image size: 0x7"},
        {7, 0, "png: invalid format: invalid image size: 7x0"},
    };
    PngWriter writer(2);
    for (const auto& c : cases) {
        pngtest::RecordingSink sink;
        const auto written = writer.write(Canvas::allocateChecked(c.width, c.height), sink);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text, c.text);
        EXPECT_TRUE(sink.writes.empty());
    }
}

TEST(PngWriter, StopsAtTheFirstFailingWriteWithItsError) {
    // Enough data for many pieces and several writes of IDAT chunks, so a failure may come while
    // workers are busy.
    const Canvas canvas = pngtest::photoLikeCanvas(2400, 1600, 1);
    PngWriter writer(4);
    pngtest::RecordingSink complete;
    ASSERT_TRUE(writer.write(canvas, complete));
    const int writes = static_cast<int>(complete.writes.size());
    ASSERT_GT(writes, 6);
    for (int failAt : {1, 2, 3, 4, writes / 2, writes - 1, writes}) {
        SCOPED_TRACE(failAt);
        pngtest::RecordingSink sink(failAt, "write ../output/IMG_0001.JPG: No space left on device");
        const auto written = writer.write(canvas, sink);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text, "write ../output/IMG_0001.JPG: No space left on device");
        ASSERT_EQ(static_cast<int>(sink.writes.size()), failAt);  // nothing after the failure
        for (int i = 0; i < failAt; ++i) EXPECT_EQ(sink.writes[i], complete.writes[i]);
    }
    // The writer is whole again afterwards.
    pngtest::RecordingSink again;
    ASSERT_TRUE(writer.write(canvas, again));
    EXPECT_EQ(again.writes, complete.writes);
}

TEST(PngWriter, WritesTheSameBytesForAnyThreadCount) {
    // More pieces than a few workers have slots, so slots are reused, and a last piece cut short.
    const Canvas cases[] = {pngtest::photoLikeCanvas(2000, 2200), pngtest::photoLikeCanvas(1500, 2300, 1)};
    for (const Canvas& canvas : cases) {
        const Bytes single = encode(canvas, 1);
        for (unsigned threads : {2u, 4u, platform::availableCores(), 15u}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(encode(canvas, threads) == single);
        }
    }
}

TEST(PngWriter, MatchesASequentialSingleStreamEncoder) {
    struct Case {
        const char* name;
        Canvas canvas;
    };
    Case cases[] = {
        {"opaque, many pieces", pngtest::photoLikeCanvas(1600, 2000)},
        {"translucent", pngtest::photoLikeCanvas(900, 700, 1)},
        // Rows wider than the filter's conversion segments.
        {"wide rows", pngtest::photoLikeCanvas(40000, 5, 1)},
        // A single row longer than a piece: every piece it touches must choose the same filter.
        {"row longer than a piece", pngtest::photoLikeCanvas(1500000, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reference = pngtest::referenceEncode(c.canvas);
        const Bytes ours = encode(c.canvas, 4);
        const auto filtered = pngtest::filteredStreamOf(ours);
        ASSERT_TRUE(filtered);
        EXPECT_TRUE(*filtered == reference.filtered);  // every row's filter byte and bytes
        // The same header over the same rows: any decoder reads the same picture from both.
        const auto ourChunks = pngtest::readChunks(ours);
        const auto referenceChunks = pngtest::readChunks(reference.png);
        ASSERT_TRUE(ourChunks && referenceChunks);
        EXPECT_EQ(ourChunks->front().type, "IHDR");
        EXPECT_EQ(ourChunks->front().data, referenceChunks->front().data);
        // Pieces compressed apart by libdeflate still come out no larger than zlib's one stream.
        EXPECT_LE(static_cast<double>(ours.size()), 1.005 * static_cast<double>(reference.png.size()));
    }
}

TEST(PngWriter, NoiseGrowsByLittleMoreThanStoredBlocks) {
    // Random pixels do not shrink: each piece falls back to stored blocks (5 bytes per 65535, about
    // 0.008 %, a few more where libdeflate's own blocks end) and gains a few bytes to join the next.
    const std::uint32_t width = 1000, height = 1100;
    const Canvas canvas = pngtest::noiseCanvas(width, height);
    const Bytes png = encode(canvas);
    const double stream = double{height} * (1 + 3 * width);
    const double framing = 8 + 25 + 12 * (stream / 32768 + 1) + 12 + 2 + 4;
    EXPECT_LE(static_cast<double>(png.size()), stream * 1.0001 + framing);
    EXPECT_TRUE(pngtest::filteredStreamOf(png).has_value());  // zlib checks the Adler-32
}

TEST(PngWriter, OneWriterServesManyPhotos) {
    // Scratch rows and buffers are kept between photos; nothing of one may leak into the next.
    const Canvas first = pngtest::photoLikeCanvas(700, 500, 1, 1);
    const Canvas second = pngtest::photoLikeCanvas(300, 900, 0, 2);
    PngWriter writer(3);
    std::vector<Bytes> outputs;
    for (const Canvas* canvas : {&first, &second, &first}) {
        pngtest::RecordingSink sink;
        ASSERT_TRUE(writer.write(*canvas, sink));
        outputs.push_back(sink.joined());
    }
    EXPECT_TRUE(outputs[0] == outputs[2]);
    EXPECT_TRUE(outputs[0] == encode(first, 1));
    EXPECT_TRUE(outputs[1] == encode(second, 1));
}

}  // namespace
}  // namespace photocap::imaging
