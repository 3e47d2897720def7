// Real camera photos: every one that decodes must equal the independent decode exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/jpeg_reference.hpp"
#include "support/jpeg_checks.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {

// Collects the JPEG files of the corpus folder, decodes each with decodeJpeg and compares the
// canvas with one rebuilt from libjpeg-turbo's component planes under the guessed colour model. A
// refused photo counts as a failure but the loop goes on to the next, while a failed ASSERT ends
// the whole test at that photo.
TEST(JpegCorpus, CameraPhotosDecodeExactly) {
    const std::filesystem::path folder = corpusFolder();
    PHOTOCAP_NEED_TEST_DATA(folder);
    std::vector<std::filesystem::path> photos;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".jpg" || ext == ".JPG" || ext == ".jpeg") photos.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the printed log comparable between runs.
    std::sort(photos.begin(), photos.end());
    // Without this an empty folder would pass with nothing compared.
    ASSERT_FALSE(photos.empty());
    for (const auto& path : photos) {
        SCOPED_TRACE(path.filename().string());
        const Bytes file = readFile(path);
        auto picture = imaging::decodeJpeg(file);
        if (!picture) {
            std::cout << "corpus " << path.filename().string() << ": " << picture.error().text << "\n";
            ADD_FAILURE() << "refused: " << picture.error().text;
            continue;
        }
        // Throws if the result holds something other than a Canvas.
        const auto& canvas = std::get<imaging::Canvas>(*picture);
        std::cout << "corpus " << path.filename().string() << ": " << canvas.width() << "x" << canvas.height() << "\n";
        const auto model = libraryColourGuess(file);
        ASSERT_TRUE(model.has_value());
        const auto expected = canvasFromPlanes(file, *model);
        ASSERT_TRUE(expected.has_value()) << "libjpeg-turbo refuses what photocap decoded";
        expectSameCanvas(canvas, *expected);
    }
}

}  // namespace
}  // namespace photocap::testing
