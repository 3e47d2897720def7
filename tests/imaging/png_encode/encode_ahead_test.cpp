// Pieces compressed ahead while a canvas is still being decoded: the file is the same as when every
// piece is made at the end, wherever the captions start, for any thread count, when the canvas
// turns out translucent or is another one, and what is held never passes the cap.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "imaging/png_encode/parallel_deflate.hpp"
#include "support/png_checks.hpp"
#include "imaging/png_encode/png_writer.hpp"
#include "platform/cores.hpp"

namespace photocap::imaging {
namespace {

using pngtest::Bytes;

// The file as a writer with one worker makes it, as the reference for every case here.
Bytes encode(const Canvas& canvas) { return pngtest::encode(canvas, 1); }

// Decodes as the JPEG decoder does: bands of rows arrive in `target` (garbage before), each told
// to the progress once it is in place. The pause gives the workers time to run ahead, so that a
// piece made from rows not yet there, or from rows the captions change later, shows in the bytes.
void decodeInBands(const Canvas& source, Canvas& target, DecodeProgress& progress, std::uint32_t band = 32) {
    std::memset(target.data(), 0x5A, target.sizeBytes());
    for (std::uint32_t top = 0; top < source.height(); top += band) {
        const std::uint32_t rows = std::min(band, source.height() - top);
        std::memcpy(target.row(top), source.row(top), rows * source.stride());
        progress.rowsDecoded(target.data(), target.width(), target.height(), top + rows);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What the captions do after decoding: change the bottom `rows` rows.
void drawOverBottom(Canvas& canvas, std::uint64_t rows) {
    const std::uint32_t first = canvas.height() - static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, canvas.height()));
    for (std::uint32_t y = first; y < canvas.height(); ++y) {
        for (std::uint32_t x = 0; x < canvas.width(); x += 3) canvas.row(y)[4 * x] ^= 0xA5;
    }
}

TEST(EncodingWhileDecoding, WritesTheSameBytesWhereverTheCaptionsStart) {
    // 1200 x 1600: 3601 bytes a row, 11 pieces; a band of 32 rows is about 113 KiB.
    const Canvas decoded = pngtest::photoLikeCanvas(1200, 1600);
    struct Case {
        const char* name;
        std::uint64_t changedRows;
    };
    const Case cases[] = {
        {"no captions", 0},       {"one row", 1},           {"typical captions", 750},
        {"all but a piece", 1455}, {"all but one row", 1599}, {"the whole picture", 1600},
        {"more than the picture", 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas expected = pngtest::photoLikeCanvas(1200, 1600);
        drawOverBottom(expected, c.changedRows);
        const Bytes plain = encode(expected);
        for (unsigned threads : {1u, 2u, 4u, platform::availableCores()}) {
            SCOPED_TRACE(threads);
            PngWriter writer(threads);
            Canvas canvas = Canvas::allocateChecked(1200, 1600);
            decodeInBands(decoded, canvas, writer.makePiecesAhead(c.changedRows));
            drawOverBottom(canvas, c.changedRows);
            pngtest::RecordingSink sink;
            ASSERT_TRUE(writer.write(canvas, sink));
            EXPECT_TRUE(sink.joined() == plain);
        }
    }
}

TEST(EncodingWhileDecoding, PiecesMadeAheadAreDroppedWhenTheyCannotServe) {
    const Canvas translucent = pngtest::photoLikeCanvas(1000, 1500, 1);
    const Canvas opaque = pngtest::photoLikeCanvas(1000, 1500, 0, 3);
    PngWriter writer(4);
    const auto writeAfterProgress = [&](const Canvas& reported, const Canvas& written) {
        Canvas canvas = Canvas::allocateChecked(reported.width(), reported.height());
        decodeInBands(reported, canvas, writer.makePiecesAhead(0));
        pngtest::RecordingSink sink;
        EXPECT_TRUE(writer.write(&reported == &written ? canvas : written, sink));
        return sink.joined();
    };
    // A canvas with alpha: the pieces made as opaque rows must not be used.
    EXPECT_TRUE(writeAfterProgress(translucent, translucent) == encode(translucent));
    // Another canvas is written than the one decoded.
    EXPECT_TRUE(writeAfterProgress(opaque, translucent) == encode(translucent));
    // A decoder that frees its canvas: the next photo is written as if nothing had been made.
    {
        Canvas canvas = Canvas::allocateChecked(opaque.width(), opaque.height());
        DecodeProgress& progress = writer.makePiecesAhead(0);
        decodeInBands(opaque, canvas, progress);
        progress.canvasDropped();
    }
    pngtest::RecordingSink sink;
    ASSERT_TRUE(writer.write(translucent, sink));
    EXPECT_TRUE(sink.joined() == encode(translucent));
    EXPECT_TRUE(writeAfterProgress(opaque, opaque) == encode(opaque));
}

TEST(EncodingWhileDecoding, HoldsNoMoreThanTheCap) {
    // 2000 x 2200 opaque: 26 pieces, the cap three of them.
    const Canvas canvas = pngtest::photoLikeCanvas(2000, 2200);
    const StreamLayout layout{canvas.width(), canvas.height(), PngColourType::truecolour};
    const std::size_t cap = 3 * ParallelDeflater::pieceBytes;
    WorkerPool pool(4);
    ParallelDeflater deflater(pool, cap);
    deflater.startAhead(canvas.data(), layout, canvas.height());
    for (std::uint32_t rows = 16; rows < canvas.height(); rows += 16) {
        deflater.rowsReady(rows);
        EXPECT_LE(deflater.heldBytes(), cap);
    }
    EXPECT_GE(deflater.piecesAhead(), 3u);
    EXPECT_LT(deflater.piecesAhead(), 25u);  // the cap stopped it before the rows did

    Bytes ahead, plain;
    const auto into = [](Bytes& bytes) {
        return [&bytes](std::span<const std::uint8_t> piece) -> Result<> {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return {};
        };
    };
    const auto aheadAdler = deflater.run(canvas, layout, into(ahead));
    ParallelDeflater fresh(pool);
    const auto plainAdler = fresh.run(canvas, layout, into(plain));
    ASSERT_TRUE(aheadAdler && plainAdler);
    EXPECT_EQ(*aheadAdler, *plainAdler);
    EXPECT_TRUE(ahead == plain);
    EXPECT_EQ(deflater.heldBytes(), 0u);
}

}  // namespace
}  // namespace photocap::imaging
