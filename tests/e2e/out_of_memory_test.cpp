// Memory running out, as under `ulimit -v`: the run ends with its one failure line and status 1,
// never a signal, whatever stage the limit hits.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "support/cores_taken.hpp"
#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/limited_run.hpp"
#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {

constexpr std::uint32_t photoWidth = 6000, photoHeight = 4000;

Bytes photoOf24Megapixels() {
    JpegFixture fixture;
    fixture.width = photoWidth;
    fixture.height = photoHeight;
    fixture.sample = [](int, std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>((x ^ y) & 0xF0); };
    const Bytes jpeg = encodeJpeg(fixture);
    return jpegWithExif(fullTiff(), std::span(jpeg).subspan(2));
}


const std::string report = fullTiffReport("IMG_0001.JPG");

TEST(OutOfMemory, EveryLimitEndsWithOneFailureLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    if (toolIsWindows()) GTEST_SKIP() << "the limit would bound wine, not the Windows program";
    const std::string pictureText = "image: not enough memory for a picture of 6000x4000 pixels\n";
    const Bytes photo = photoOf24Megapixels();
    // The shared libraries need about 8 MiB before the program runs at all, start-up little more,
    // so a font padded to 24 MiB stands for start-up running short. On two cores the photo needs
    // about 110 to 130 MiB (the file, the canvas, the encoder's buffers); near that a run may also
    // finish, but it must never die of a signal. The encoder's working set grows a little with its threads,
    // so the table runs on two cores, where the limits hit the same stages on any machine, and once
    // on every core, where it must hold as well.
    struct Case {
        std::uint64_t mebibytes;
        bool largeFont;
        bool mayFinish = false;
    };
    const Case cases[] = {{12, true},  {16, true},  {24, true},   {16, false},        {32, false},
                          {64, false}, {96, false}, {110, false, true}, {120, false, true}, {125, false, true},
                          {130, false, true}, {135, false, true}};
    const std::vector<int> cpus = allowedCpus();
    for (const std::size_t cores : {std::size_t{2}, cpus.size()}) {
        const CoresTaken taken(cpus, cores);
        bool failedForThePicture = false;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.mebibytes) + " MiB" + (c.largeFont ? ", large font" : "") + ", " +
                         std::to_string(cores) + " cores");
            PhotoTree tree;
            tree.write("IMG_0001.JPG", photo);
            if (c.largeFont) {
                std::filesystem::resize_file(tree.work() / "SpaceMono-Bold.ttf", std::uintmax_t{24} << 20);
            }
            const RunResult result = runWithAddressSpaceLimit(tree, c.mebibytes << 20);
            EXPECT_EQ(result.signal, 0) << result.err;
            if (c.mayFinish && result.status == 0) {
                EXPECT_EQ(result.err, "");
                EXPECT_EQ(result.out, report + "Exporting...\n");
                EXPECT_TRUE(std::filesystem::exists(tree.output() / "IMG_0001.JPG"));
                continue;
            }
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            const std::string text = withoutTimestamp(result.err);
            if (c.largeFont) {
                EXPECT_EQ(text, "out of memory\n");
                EXPECT_EQ(result.out, "");
            } else {
                EXPECT_TRUE(text == "out of memory\n" || text == pictureText) << text;
                EXPECT_TRUE(result.out == report || result.out == report + "Exporting...\n") << result.out;
                failedForThePicture = failedForThePicture || text == pictureText;
            }
            // A photo that failed leaves nothing in the output folder, even once its file was begun.
            EXPECT_TRUE(std::filesystem::is_empty(tree.output()));
        }
        EXPECT_TRUE(failedForThePicture) << cores << " cores";
    }
}

// A batch scheduler's cap on address space must not fail a photo on a machine with more cores:
// what each worker thread reserves (its stack, a heap of its own) is bounded.
TEST(OutOfMemory, A24MegapixelPhotoFitsIn640MiBOnEveryCoreCount) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    if (toolIsWindows()) GTEST_SKIP() << "the limit would bound wine, not the Windows program";
    const Bytes photo = photoOf24Megapixels();
    const std::vector<int> cpus = allowedCpus();
    for (const std::size_t cores : {std::size_t{1}, std::size_t{2}, cpus.size()}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        const CoresTaken taken(cpus, cores);
        PhotoTree tree;
        tree.write("IMG_0001.JPG", photo);
        const RunResult result = runWithAddressSpaceLimit(tree, std::uint64_t{640} << 20);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, report + "Exporting...\n");
    }
}

// Two photos whose canvases do not fit beside each other: one core writes both, reading nothing
// ahead, and more cores must too, however the two reads and the writing meet.
TEST(OutOfMemory, TwoPhotosThatFitOneAtATimeFitOnEveryCoreCount) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    if (toolIsWindows()) GTEST_SKIP() << "the limit would bound wine, not the Windows program";
    JpegFixture fixture;
    fixture.width = 8000;
    fixture.height = 8000;
    fixture.sample = [](int, std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>((x ^ y) & 0xC0); };
    const Bytes jpeg = encodeJpeg(fixture);
    const Bytes photo = jpegWithExif(fullTiff(), std::span(jpeg).subspan(2));
    // A canvas of 8000x8000 takes 244 MiB; two do not fit.
    const std::uint64_t limit = std::uint64_t{400000} << 10;
    const std::vector<int> cpus = allowedCpus();
    std::vector<Bytes> oneCoreOutputs;
    for (const auto& [cores, runs] : {std::pair<std::size_t, int>{1, 1}, {2, 4}, {cpus.size(), 3}}) {
        const CoresTaken taken(cpus, cores);
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE(std::to_string(cores) + " cores, run " + std::to_string(run + 1));
            PhotoTree tree;
            tree.write("IMG_0001.JPG", photo);
            tree.write("IMG_0002.JPG", photo);
            const RunResult result = runWithAddressSpaceLimit(tree, limit);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, report + "Exporting...\n" + fullTiffReport("IMG_0002.JPG") + "Exporting...\n");
            const std::vector<Bytes> outputs = {tree.readOutput("IMG_0001.JPG"), tree.readOutput("IMG_0002.JPG")};
            if (oneCoreOutputs.empty()) oneCoreOutputs = outputs;
            EXPECT_TRUE(outputs == oneCoreOutputs);
        }
    }
}

}  // namespace
}  // namespace photocap::testing
