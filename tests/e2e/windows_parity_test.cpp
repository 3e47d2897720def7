// The Windows program against the Linux one, when the suite runs photocap.exe: on every photo of
// the corpus and every file of the PNG suite, both write the same report and the same PNG bytes
// (the same library versions, the same deflate).
//
// The shooting time is in the report and in a caption line, so the two must show the same text
// for it. Windows applies a zone's rule of today to every year and Linux the zone's history, so
// the two can disagree for a zone with daylight saving time; the runs are therefore made in zones
// that have had one offset since long before any photo with EXIF data: Asia/Tokyo since 1951 and
// Asia/Kolkata (a half-hour offset) since 1945. Windows' zone rules themselves are tested on their
// own.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/exif_builder.hpp"
#include "support/png_builder.hpp"
#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {
namespace fs = std::filesystem;

struct Photo {
    std::string name;
    Bytes bytes;
};

std::vector<Photo> parityPhotos() {
    std::vector<Photo> photos;
    const fs::path shared = PHOTOCAP_SHARED_DIR;
    if (fs::is_directory(shared / "corpus")) {
        for (const auto& entry : fs::directory_iterator(shared / "corpus")) {
            if (entry.path().extension() == ".jpg") photos.push_back({entry.path().filename().string(), readFile(entry.path())});
        }
    }
    if (fs::is_directory(shared / "pngsuite")) {
        TiffBuilder tiff;
        tiff.ifd0().ascii(tiffTag::make, "ACME").ascii(tiffTag::model, "C10");
        tiff.exif().ascii(tiffTag::dateTimeOriginal, "2021:03:20 14:03:11").rationals(tiffTag::fNumber, {{28, 10}})
            .shorts(tiffTag::isoSpeedRatings, {200}).shorts(tiffTag::focalLengthIn35mmFilm, {50});
        const Bytes segment = exifSegment(tiff.build());
        for (const auto& entry : fs::directory_iterator(shared / "pngsuite")) {
            if (entry.path().extension() != ".png") continue;
            photos.push_back({entry.path().filename().string(), insertChunkAfterIhdr(readFile(entry.path()), "prVt", segment)});
        }
    }
    std::sort(photos.begin(), photos.end(), [](const Photo& a, const Photo& b) { return a.name < b.name; });
    return photos;
}

struct Outcome {
    RunResult run;
    std::optional<Bytes> png;
};

Outcome runOne(const fs::path& program, const std::string& launcher, const Photo& photo, const std::string& zone) {
    PhotoTree tree;
    tree.write(photo.name, photo.bytes);
    Outcome outcome{runProgram(program, tree.work(), StdoutMode::pipe, {"TZ=" + zone}, launcher), std::nullopt};
    if (fs::exists(tree.output() / photo.name)) outcome.png = tree.readOutput(photo.name);
    return outcome;
}

TEST(WindowsParity, SamePngBytesAndReportAsTheLinuxBuild) {
    if (!toolIsWindows()) GTEST_SKIP() << "runs when the suite tests photocap.exe";
    const auto photos = parityPhotos();
    if (photos.empty()) GTEST_SKIP() << "no corpus and no PNG suite";
    int compared = 0;
    for (const char* zone : {"Asia/Tokyo", "Asia/Kolkata"}) {
        for (const auto& photo : photos) {
            const Outcome linux = runOne(PHOTOCAP_BINARY, "", photo, zone);
            const Outcome windows = runOne(toolUnderTest(), toolLauncher(), photo, zone);
            const std::string what = photo.name + " in " + zone;
            ++compared;
            EXPECT_EQ(windows.run.status, linux.run.status) << what;
            EXPECT_EQ(withoutTimestamp(windows.run.err), withoutTimestamp(linux.run.err)) << what;
            EXPECT_EQ(windows.png, linux.png) << what;
            EXPECT_EQ(windows.run.out, linux.run.out) << what;
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace photocap::testing
