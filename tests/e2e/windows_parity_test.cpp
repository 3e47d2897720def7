// The Windows program against the Linux one, when the suite runs photocap.exe: on every photo of
// the corpus and every file of the PNG suite, both write the same PNG bytes (the same library
// versions, the same deflate) and the same report, but for the shooting time where the two
// systems' zone rules disagree. Those photos are listed in the test's output.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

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

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

TEST(WindowsParity, SamePngBytesAndReportAsTheLinuxBuild) {
    if (!toolIsWindows()) GTEST_SKIP() << "runs when the suite tests photocap.exe";
    const auto photos = parityPhotos();
    if (photos.empty()) GTEST_SKIP() << "no corpus and no PNG suite";
    int compared = 0;
    for (const char* zone : {"Europe/Berlin", "America/Los_Angeles"}) {
        for (const auto& photo : photos) {
            const Outcome linux = runOne(PHOTOCAP_BINARY, "", photo, zone);
            const Outcome windows = runOne(toolUnderTest(), toolLauncher(), photo, zone);
            const std::string what = photo.name + " in " + zone;
            ++compared;
            EXPECT_EQ(windows.run.status, linux.run.status) << what;
            EXPECT_EQ(withoutTimestamp(windows.run.err), withoutTimestamp(linux.run.err)) << what;
            EXPECT_EQ(windows.png, linux.png) << what;
            const auto linuxLines = lines(linux.run.out), windowsLines = lines(windows.run.out);
            ASSERT_EQ(windowsLines.size(), linuxLines.size()) << what;
            for (std::size_t i = 0; i < linuxLines.size(); ++i) {
                if (i == 1 && windowsLines[i] != linuxLines[i]) {
                    // Only the offset and abbreviation may differ: the zone rules of the two systems.
                    EXPECT_EQ(windowsLines[i].substr(0, 19), linuxLines[i].substr(0, 19)) << what;
                    std::cout << "shooting time differs: " << what << ": Linux " << linuxLines[i] << ", Windows "
                              << windowsLines[i] << "\n";
                    continue;
                }
                EXPECT_EQ(windowsLines[i], linuxLines[i]) << what << " line " << i + 1;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace photocap::testing
