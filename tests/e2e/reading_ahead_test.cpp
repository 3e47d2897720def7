// A folder run reads each photo ahead of its turn, yet shows what a run taking one photo at a time
// shows: the lines of a photo only after the photo before is written, a failure of the photo read
// ahead exactly where that run stops, nothing of it when the photo before fails, a photo that is a
// link to an earlier photo's output read as that output, every output byte for byte that of a
// run on the photo alone, and on one core nothing read ahead at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "imaging/decode_picture.hpp"
#include "support/cores_taken.hpp"
#include "support/exif_builder.hpp"
#include "support/jpeg_builder.hpp"
#include "support/png_builder.hpp"
#include "support/run_tool.hpp"
#include "support/started_run.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

// Large enough that the photo after it is read while it is still encoding: 30 pieces.
Bytes photoJpeg(std::uint32_t width = 2000, std::uint32_t height = 2600) {
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.sampling = {{2, 2}, {1, 1}, {1, 1}};
    const Bytes jpeg = encodeJpeg(fixture);
    return jpegWithExif(fullTiff(), std::span(jpeg).subspan(2));
}

// A photo whose EXIF reads and whose picture fails late in its scan, and the line that failure
// ends a run with (empty if the picture decodes after all).
struct FailingPhoto {
    Bytes bytes;
    std::string failure;
};

FailingPhoto photoFailingToDecode() {
    const Bytes whole = photoJpeg(800, 600);
    const std::size_t sos = findSegment(whole, 0xDA);
    const JpegPart data = partAt(whole, sos + partAt(whole, sos).size);
    FailingPhoto failing{splice(whole, data.offset + data.size / 2, data.size / 4, {}), ""};
    if (const auto decoded = imaging::decodePicture(failing.bytes); !decoded) {
        failing.failure = decoded.error().text + "\n";
    }
    return failing;
}

Bytes translucentPng() {
    SampleImage image{.width = 300, .height = 200, .bitDepth = 8, .colourType = 6, .samples = {}};
    for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
        for (std::uint16_t c = 0; c < 4; ++c) image.samples.push_back(static_cast<std::uint16_t>((i * (c + 3)) % 256));
    }
    return insertChunkAfterIhdr(pngFile(image), "prVt", exifSegment(fullTiff()));
}

// What photocap writes for this one photo run on its own.
struct AloneRun {
    RunResult result;
    Bytes output;
};

AloneRun runAlone(const std::string& name, const Bytes& photo) {
    PhotoTree tree;
    tree.write(name, photo);
    AloneRun alone{tree.run(), {}};
    if (fs::exists(tree.output() / name)) alone.output = tree.readOutput(name);
    return alone;
}

std::string exported(const std::string& name) { return fullTiffReport(name) + "Exporting...\n"; }

TEST(ReadingAhead, AFailureOfThePhotoReadAheadShowsInItsTurn) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    const Bytes good = photoJpeg();
    const AloneRun goodAlone = runAlone("a.jpg", good);
    ASSERT_EQ(goodAlone.result.status, 0);
    const FailingPhoto failingPicture = photoFailingToDecode();
    ASSERT_FALSE(failingPicture.failure.empty());
    struct Case {
        const char* stage;
        Bytes second;
        std::function<void(const PhotoTree&)> prepare;
        std::string out;
        std::string failure;
    };
    const Case cases[] = {
        {"metadata", {1, 2, 3}, {}, exported("a.jpg"),
         "exif: error reading 4 byte header, got 3, unexpected EOF\n"},
        {"picture", failingPicture.bytes, {}, exported("a.jpg") + fullTiffReport("b.jpg"), failingPicture.failure},
        {"export", good, [](const PhotoTree& t) { fs::create_directory(t.output() / "b.jpg"); },
         exported("a.jpg") + fullTiffReport("b.jpg"), "open ../output/b.jpg: is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        PhotoTree tree;
        tree.write("a.jpg", good);
        tree.write("b.jpg", c.second);
        tree.write("c.jpg", good);
        if (c.prepare) c.prepare(tree);
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(withoutTimestamp(result.err), c.failure);
        EXPECT_TRUE(tree.readOutput("a.jpg") == goodAlone.output);
        EXPECT_FALSE(fs::is_regular_file(tree.output() / "b.jpg"));
        EXPECT_FALSE(fs::exists(tree.output() / "c.jpg"));
    }
}

// The photo after the first starts to read while the first one is read, so it is read whatever
// stage the first one fails at.
TEST(ReadingAhead, NothingOfThePhotoReadAheadShowsWhenThePhotoBeforeFails) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    const FailingPhoto failingPicture = photoFailingToDecode();
    ASSERT_FALSE(failingPicture.failure.empty());
    struct Case {
        const char* stage;
        Bytes first;
        bool outputTaken;
        std::string out;
        std::string failure;
    };
    const Case cases[] = {
        {"metadata", {1, 2, 3}, false, "", "exif: error reading 4 byte header, got 3, unexpected EOF\n"},
        {"picture", failingPicture.bytes, false, fullTiffReport("a.jpg"), failingPicture.failure},
        {"export", photoJpeg(), true, fullTiffReport("a.jpg"), "open ../output/a.jpg: is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        PhotoTree tree;
        tree.write("a.jpg", c.first);
        tree.write("b.jpg", photoJpeg(900, 700));
        if (c.outputTaken) fs::create_directory(tree.output() / "a.jpg");
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(withoutTimestamp(result.err), c.failure);
        EXPECT_FALSE(fs::exists(tree.output() / "b.jpg"));
    }
}

TEST(ReadingAhead, APhotoLinkedToAnEarlierOutputReadsTheNewOutput) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    const Bytes good = photoJpeg();
    const AloneRun goodAlone = runAlone("a.jpg", good);
    ASSERT_EQ(goodAlone.result.status, 0);
    // The next photo is read while a.jpg is written; the one after it from when a.jpg's file is
    // complete until it is put in place. Before the run, output/a.jpg is a photo that reads well:
    // read before a.jpg is in place, the link would pass. A small one is read at once; a large one
    // is still decoding when a.jpg is put in place over it.
    struct Case {
        const char* link;
        std::vector<std::string> between;
        std::uint32_t earlierWidth;
        std::uint32_t earlierHeight;
    };
    const Case cases[] = {
        {"b.jpg", {}, 120, 90},
        {"c.jpg", {"b.jpg"}, 120, 90},
        {"b.jpg", {}, 6000, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " over a " + std::to_string(c.earlierWidth) + "x" +
                     std::to_string(c.earlierHeight) + " earlier output");
        // The output a.jpg becomes carries no EXIF: read as a photo, it fails as this run shows.
        const AloneRun outputAsPhoto = runAlone(c.link, goodAlone.output);
        ASSERT_EQ(outputAsPhoto.result.status, 1);

        PhotoTree tree;
        tree.write("a.jpg", good);
        std::string expectedOut = exported("a.jpg");
        for (const std::string& name : c.between) {
            tree.write(name, photoJpeg(900, 700));
            expectedOut += exported(name);
        }
        std::filesystem::create_symlink(tree.output() / "a.jpg", tree.root() / c.link);
        tree.write("output/a.jpg", photoJpeg(c.earlierWidth, c.earlierHeight));
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, expectedOut);
        EXPECT_EQ(withoutTimestamp(result.err), withoutTimestamp(outputAsPhoto.result.err));
        EXPECT_TRUE(tree.readOutput("a.jpg") == goodAlone.output);
        EXPECT_FALSE(fs::exists(tree.output() / c.link));
    }
}

TEST(ReadingAhead, AFolderRunWritesWhatEachPhotoAloneWrites) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    struct Photo {
        std::string name;
        Bytes bytes;
    };
    const std::vector<Photo> photos = {
        {"1_tall.jpg", photoJpeg(1500, 3000)},
        {"2_small.jpg", photoJpeg(120, 90)},
        {"3_translucent.png", translucentPng()},
        {"4_wide.jpg", photoJpeg(3000, 1200)},
        {"5_again.jpg", photoJpeg(1500, 3000)},
        // Read as 4_wide is written, into its canvas: as many bytes, turned.
        {"6_turned.jpg", photoJpeg(1200, 3000)},
    };
    PhotoTree folder;
    std::string expectedOut;
    std::vector<Bytes> expectedOutputs;
    for (const Photo& photo : photos) {
        folder.write(photo.name, photo.bytes);
        const AloneRun alone = runAlone(photo.name, photo.bytes);
        ASSERT_EQ(alone.result.status, 0) << photo.name << alone.result.err;
        expectedOut += alone.result.out;
        expectedOutputs.push_back(alone.output);
    }
    const RunResult result = folder.run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expectedOut);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        EXPECT_TRUE(folder.readOutput(photos[i].name) == expectedOutputs[i]) << photos[i].name;
    }
}

Bytes withText(Bytes bytes, const std::string& from, const std::string& to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
    return bytes;
}

void rewriteInPlace(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::in | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// b.jpg is read beside a.jpg, which takes far longer, and changes while a.jpg is written: its turn
// must show it as it is then.
TEST(ReadingAhead, APhotoChangedAfterItsReadAheadIsReadAsItIsInItsTurn) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    const Bytes slow = photoJpeg(4000, 3000);
    const Bytes first = photoJpeg(600, 400);
    const Bytes other = photoJpeg(700, 500);
    const Bytes sameSize = withText(first, "ACME C10", "ACME C20");
    ASSERT_EQ(sameSize.size(), first.size());
    ASSERT_FALSE(sameSize == first);
    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        std::optional<Bytes> after;  // none: the file is gone
    };
    const Case cases[] = {
        {"rewritten in place", [&](const fs::path& p) { rewriteInPlace(p, other); }, other},
        {"same size, times put back",
         [&](const fs::path& p) {
             const auto modified = fs::last_write_time(p);
             rewriteInPlace(p, sameSize);
             fs::last_write_time(p, modified);
         },
         sameSize},
        {"truncated", [&](const fs::path& p) { fs::resize_file(p, first.size() / 2); },
         Bytes(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(first.size() / 2))},
        {"replaced",
         [&](const fs::path& p) {
             writeFile(p.string() + ".new", other);
             fs::rename(p.string() + ".new", p);
         },
         other},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        AloneRun expected;
        std::string failure;
        if (c.after) {
            expected = runAlone("b.jpg", *c.after);
            if (!expected.result.err.empty()) failure = withoutTimestamp(expected.result.err);
        } else {
            expected.result = {.out = "", .err = "", .status = 1, .signal = 0};
            failure = "open ../b.jpg: " + systemText(SystemFailure::fileNotFound) + "\n";
        }
        PhotoTree tree;
        tree.write("a.jpg", slow);
        tree.write("b.jpg", first);
        fs::last_write_time(tree.root() / "b.jpg", fs::file_time_type::clock::now() - std::chrono::hours(24));
        // The stamps of the last change settle within the clock's tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        StartedRun run(tree);
        ASSERT_TRUE(run.waitForOutput(exported("a.jpg"), std::chrono::seconds(60)));
        c.apply(tree.root() / "b.jpg");
        const RunResult result = run.wait();
        EXPECT_EQ(result.status, expected.result.status) << result.err;
        EXPECT_EQ(result.out, exported("a.jpg") + expected.result.out);
        EXPECT_EQ(result.err.empty() ? "" : withoutTimestamp(result.err), failure);
        if (expected.result.status == 0) {
            EXPECT_TRUE(tree.readOutput("b.jpg") == expected.output);
        }
    }
}

// The first small allocation of one thread besides the main one fails, or of every one: whichever
// thread meets it, the run writes what it writes on one core, where no thread reads ahead.
TEST(ReadingAhead, AnAllocationFailureOnAnotherThreadGivesTheOneCoreResult) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own allocator must come first, before any preloaded one";
#endif
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    if (toolIsWindows()) GTEST_SKIP() << "the failure is preloaded into a Linux process";
    // Names too long to be kept inside a string: copying one allocates.
    const std::vector<std::string> names = {"first_of_the_photos.jpg", "second_of_the_photos.jpg",
                                            "third_of_the_photos.jpg"};
    PhotoTree tree;
    for (const std::string& name : names) tree.write(name, photoJpeg());
    RunResult oneCore;
    std::vector<Bytes> oneCoreOutputs;
    {
        const CoresTaken taken(allowedCpus(), 1);
        oneCore = tree.run();
        ASSERT_EQ(oneCore.status, 0) << oneCore.err;
        for (const std::string& name : names) oneCoreOutputs.push_back(tree.readOutput(name));
    }
    for (const char* failing : {"0", "1", "2", "3", "4", "6"}) {
        SCOPED_TRACE(std::string("failing thread ") + failing);
        fs::remove_all(tree.output());
        fs::create_directory(tree.output());
        const RunResult result = tree.run(
            StdoutMode::pipe, {std::string("LD_PRELOAD=") + PHOTOCAP_ALLOCATION_FAILURE, std::string("PHOTOCAP_FAILING_THREAD=") + failing});
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, oneCore.out);
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_TRUE(fs::exists(tree.output() / names[i]) && tree.readOutput(names[i]) == oneCoreOutputs[i]) << names[i];
        }
    }
}

// With only a few file handles to spare, as under `ulimit -n 5`, one core writes every photo: the
// photos read ahead must leave it so, and the zone must be the machine's in every report, never
// UTC for want of a handle to read the zone's file with.
TEST(ReadingAhead, AFileHandleLimitGivesTheOneCoreResult) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer takes file handles of its own, more than the limits here leave";
#endif
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    if (toolIsWindows()) GTEST_SKIP() << "the limit would bound wine, not the Windows program";
    if (!fs::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone database";
    PhotoTree tree;
    std::string expectedOut;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "P" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".JPG";
        tree.write(name, photoJpeg(640 + 16 * static_cast<std::uint32_t>(i), 480));
        expectedOut += fullTiffReport(name, "2021-05-22 14:03:11 +0200 CEST") + "Exporting...\n";
    }
    const std::vector<int> cpus = allowedCpus();
    std::vector<Bytes> oneCoreOutputs;
    for (const int handles : {5, 6}) {
        for (const std::size_t cores : {std::size_t{1}, std::size_t{2}, cpus.size()}) {
            SCOPED_TRACE(std::to_string(handles) + " handles, " + std::to_string(cores) + " cores");
            const CoresTaken taken(cpus, cores);
            fs::remove_all(tree.output());
            fs::create_directory(tree.output());
            // Handles the test itself was started with would take the few numbers the limit leaves.
            const RunResult result =
                runCommand({"/bin/sh", "-c",
                            "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit -n " + std::to_string(handles) +
                                " && exec \"$0\"",
                            toolUnderTest().string()},
                           tree.work(), StdoutMode::pipe, {"TZ=Europe/Berlin"});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, expectedOut);
            std::vector<Bytes> outputs;
            for (const auto& entry : fs::directory_iterator(tree.output())) outputs.push_back(readFile(entry.path()));
            EXPECT_EQ(outputs.size(), 17u);
            std::sort(outputs.begin(), outputs.end());
            if (oneCoreOutputs.empty()) oneCoreOutputs = outputs;
            EXPECT_TRUE(outputs == oneCoreOutputs);
        }
    }
}

std::size_t threadsOf(pid_t pid) {
    std::error_code error;
    std::size_t threads = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end; !error && it != end;
         it.increment(error)) {
        ++threads;
    }
    return threads;
}

TEST(ReadingAhead, OnOneCoreTheRunKeepsToOneThread) {
    PHOTOCAP_NEED_TEST_DATA(fontPath());
    if (toolIsWindows()) GTEST_SKIP() << "wine runs threads of its own";
    const CoresTaken oneCore(allowedCpus(), 1);
    PhotoTree tree;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        tree.write(name, photoJpeg());
        // An earlier output to replace: on more cores it is freed on a thread of its own.
        tree.write(std::string("output/") + name, photoJpeg(120, 90));
    }
    StartedRun run(tree);
    std::size_t most = 0;
    while (!run.endsWithin(std::chrono::milliseconds(1))) most = std::max(most, threadsOf(run.pid()));
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(most, 1u);
}

}  // namespace
}  // namespace photocap::testing
