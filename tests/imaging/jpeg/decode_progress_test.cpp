// The decoder's progress: the rows it reports are final when it reports them, in order up to the
// last row, on the canvas it returns; a decode that fails midway says so before freeing its canvas.

#include <gtest/gtest.h>

#include <cstring>
#include <variant>
#include <vector>

#include "imaging/jpeg/jpeg_decoder.hpp"
#include "support/jpeg_builder.hpp"

namespace photocap::testing {
namespace {

// Keeps a copy of every row as it was when it was reported.
class RecordingProgress final : public imaging::DecodeProgress {
public:
    void rowsDecoded(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                     std::uint32_t rows) noexcept override {
        if (rows <= reported.size() || dropped) outOfOrder = true;
        if (this->pixels != nullptr && this->pixels != pixels) outOfOrder = true;
        this->pixels = pixels;
        this->height = height;
        const std::size_t stride = std::size_t{4} * width;
        for (std::uint32_t y = static_cast<std::uint32_t>(reported.size()); y < rows; ++y) {
            reported.emplace_back(pixels + y * stride, pixels + (y + 1) * stride);
        }
    }
    void canvasDropped() noexcept override { dropped = true; }

    const std::uint8_t* pixels = nullptr;
    std::uint32_t height = 0;
    std::vector<Bytes> reported;
    bool dropped = false;
    bool outOfOrder = false;
};

TEST(DecodeProgress, ReportedRowsAreFinalAndReachTheLastRow) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> sampling;
        JpegScans scans;
    };
    const Case cases[] = {
        {"420 interleaved", {{2, 2}, {1, 1}, {1, 1}}, JpegScans::interleaved},
        {"444 per component", {}, JpegScans::perComponent},
        {"422 progressive", {{2, 1}, {1, 1}, {1, 1}}, JpegScans::progressive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegFixture fixture;
        fixture.width = 97;
        fixture.height = 211;  // not a whole number of bands
        fixture.sampling = c.sampling;
        fixture.scans = c.scans;
        RecordingProgress progress;
        auto picture = imaging::decodeJpeg(encodeJpeg(fixture), &progress);
        ASSERT_TRUE(picture);
        const auto& canvas = std::get<imaging::Canvas>(*picture);
        EXPECT_FALSE(progress.outOfOrder);
        EXPECT_FALSE(progress.dropped);
        EXPECT_EQ(progress.pixels, canvas.data());
        ASSERT_EQ(progress.reported.size(), canvas.height());
        for (std::uint32_t y = 0; y < canvas.height(); ++y) {
            ASSERT_EQ(std::memcmp(progress.reported[y].data(), canvas.row(y), canvas.stride()), 0) << "row " << y;
        }
    }
}

TEST(DecodeProgress, AFailureMidwayDropsTheCanvasAfterItsLastReport) {
    JpegFixture fixture;
    fixture.width = 64;
    fixture.height = 512;
    const Bytes file = encodeJpeg(fixture);
    const std::size_t sos = findSegment(file, 0xDA);
    const JpegPart data = partAt(file, sos + partAt(file, sos).size);
    // The last quarter of the scan's data cut out, the EOI still there: the marker walk finds the
    // file whole, so only the library sees the data end, once the rows above are in the canvas.
    const std::size_t kept = data.size * 3 / 4;
    RecordingProgress progress;
    const auto picture = imaging::decodeJpeg(splice(file, data.offset + kept, data.size - kept, {}), &progress);
    ASSERT_FALSE(picture);
    EXPECT_TRUE(progress.dropped);
    EXPECT_FALSE(progress.outOfOrder);
    EXPECT_GT(progress.reported.size(), 0u);
    EXPECT_LT(progress.reported.size(), fixture.height);
}

}  // namespace
}  // namespace photocap::testing
