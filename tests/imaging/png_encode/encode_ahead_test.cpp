// Pieces compressed ahead while a canvas is still being decoded: the file is the same as when every
// piece is made at the end, wherever the captions start, for any thread count, when the canvas
// turns out translucent or is another one, while another canvas is being written, and what is
// held never passes the cap.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <thread>

#include "imaging/png_encode/parallel_deflate.hpp"
#include "imaging/png_encode/pieces_ahead.hpp"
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
            const auto ahead = writer.makePiecesAhead(c.changedRows);
            decodeInBands(decoded, canvas, *ahead);
            drawOverBottom(canvas, c.changedRows);
            pngtest::RecordingSink sink;
            ASSERT_TRUE(writer.write(canvas, sink, ahead.get()));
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
        const auto ahead = writer.makePiecesAhead(0);
        decodeInBands(reported, canvas, *ahead);
        pngtest::RecordingSink sink;
        EXPECT_TRUE(writer.write(&reported == &written ? canvas : written, sink, ahead.get()));
        return sink.joined();
    };
    // A canvas with alpha: the pieces made as opaque rows must not be used.
    EXPECT_TRUE(writeAfterProgress(translucent, translucent) == encode(translucent));
    // Another canvas is written than the one decoded.
    EXPECT_TRUE(writeAfterProgress(opaque, translucent) == encode(translucent));
    // A decoder that frees its canvas: nothing made of it is used, also when its memory is the
    // next canvas's.
    {
        auto canvas = std::make_unique<Canvas>(Canvas::allocateChecked(opaque.width(), opaque.height()));
        const auto ahead = writer.makePiecesAhead(0);
        decodeInBands(opaque, *canvas, *ahead);
        ahead->canvasDropped();
        std::memcpy(canvas->data(), translucent.data(), translucent.sizeBytes());
        pngtest::RecordingSink sink;
        ASSERT_TRUE(writer.write(*canvas, sink, ahead.get()));
        EXPECT_TRUE(sink.joined() == encode(translucent));
    }
    EXPECT_TRUE(writeAfterProgress(opaque, opaque) == encode(opaque));
}

TEST(EncodingWhileDecoding, TheNextCanvasIsCompressedWhileThisOneIsWritten) {
    // Two photos of a folder: the second decodes on a thread of its own, its pieces made between
    // the first one's, and each file is as if written alone.
    const Canvas first = pngtest::photoLikeCanvas(1200, 1600, 0, 1);
    const Canvas second = pngtest::photoLikeCanvas(1300, 1500, 0, 2);
    for (unsigned threads : {2u, 4u, platform::availableCores()}) {
        SCOPED_TRACE(threads);
        PngWriter writer(threads);
        Canvas firstCanvas = Canvas::allocateChecked(first.width(), first.height());
        const auto firstAhead = writer.makePiecesAhead(300);
        decodeInBands(first, firstCanvas, *firstAhead);
        drawOverBottom(firstCanvas, 300);

        Canvas secondCanvas = Canvas::allocateChecked(second.width(), second.height());
        const auto secondAhead = writer.makePiecesAhead(200);
        std::thread reader([&] { decodeInBands(second, secondCanvas, *secondAhead, 16); });
        pngtest::RecordingSink firstFile;
        const bool firstWritten = writer.write(firstCanvas, firstFile, firstAhead.get()).has_value();
        reader.join();
        drawOverBottom(secondCanvas, 200);
        pngtest::RecordingSink secondFile;
        ASSERT_TRUE(firstWritten);
        ASSERT_TRUE(writer.write(secondCanvas, secondFile, secondAhead.get()));

        Canvas expected = pngtest::photoLikeCanvas(1200, 1600, 0, 1);
        drawOverBottom(expected, 300);
        EXPECT_TRUE(firstFile.joined() == encode(expected));
        expected = pngtest::photoLikeCanvas(1300, 1500, 0, 2);
        drawOverBottom(expected, 200);
        EXPECT_TRUE(secondFile.joined() == encode(expected));
    }
}

TEST(EncodingWhileDecoding, HoldsNoMoreThanTheCapsForAllCanvasesTogether) {
    // 2000 x 2200 opaque: 26 pieces each. The cap is six of them for both canvases, two for the
    // one decoded beside the other.
    const Canvas canvas = pngtest::photoLikeCanvas(2000, 2200);
    const Canvas other = pngtest::photoLikeCanvas(2000, 2200, 0, 3);
    const StreamLayout layout{canvas.width(), canvas.height(), PngColourType::truecolour};
    const std::size_t cap = 6 * ParallelDeflater::pieceBytes;
    WorkerPool pool(4);
    ParallelDeflater deflater(pool, {.all = cap, .beside = 2 * ParallelDeflater::pieceBytes});
    PiecesAhead ahead(deflater, 0), otherAhead(deflater, 0, true);
    for (std::uint32_t rows = 16; rows <= canvas.height(); rows += 16) {
        otherAhead.rowsDecoded(other.data(), other.width(), other.height(), rows);
        ahead.rowsDecoded(canvas.data(), canvas.width(), canvas.height(), rows);
        EXPECT_LE(deflater.heldBytes(), cap);
    }
    EXPECT_GE(ahead.piecesPosted() + otherAhead.piecesPosted(), 6u);
    EXPECT_LT(ahead.piecesPosted() + otherAhead.piecesPosted(), 40u);  // the cap stopped it before the rows did
    EXPECT_GE(otherAhead.piecesPosted(), 2u);
    EXPECT_LT(otherAhead.piecesPosted(), ahead.piecesPosted());  // though it was fed first

    const auto into = [](Bytes& bytes) {
        return [&bytes](std::span<const std::uint8_t> piece) -> Result<> {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return {};
        };
    };
    ParallelDeflater fresh(pool);
    for (auto [picture, made] : {std::pair{&canvas, &ahead}, std::pair{&other, &otherAhead}}) {
        Bytes withAhead, plain;
        const auto aheadAdler = deflater.run(*picture, layout, into(withAhead), made);
        const auto plainAdler = fresh.run(*picture, layout, into(plain));
        ASSERT_TRUE(aheadAdler && plainAdler);
        EXPECT_EQ(*aheadAdler, *plainAdler);
        EXPECT_TRUE(withAhead == plain);
    }
    EXPECT_EQ(deflater.heldBytes(), 0u);
}

}  // namespace
}  // namespace photocap::imaging
