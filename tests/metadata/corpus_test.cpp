// Real camera photos: a few whose records show typical structures (maker notes, both byte
// orders, XMP, no EXIF at all, an old camera's empty entries) decode to the known values or fail
// with the known text, and none is read beyond its EXIF segment.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/exif_checks.hpp"
#include "metadata/buffered_input.hpp"
#include "metadata/shooting_time.hpp"
#include "metadata/shooting_time_text.hpp"
#include "support/test_data.hpp"

namespace photocap::testing {
namespace {

const std::filesystem::path corpus = corpusFolder();

// The report lines up to the first failure, which ends the text.
std::string reportOf(const Result<metadata::ExifRecord>& record) {
    if (!record) return record.error().text;
    auto time = metadata::shootingTime(*record);
    if (!time) return time.error().text;
    std::string report = std::to_string(time->year) + "-" + std::to_string(time->month) + "-" +
                         std::to_string(time->day) + " " + std::to_string(time->hour) + ":" +
                         std::to_string(time->minute) + ":" + std::to_string(time->second);
    for (const char* name : {"Model", "Make", "FNumber", "FocalLengthIn35mmFilm", "ISOSpeedRatings"}) {
        report += " | " + fieldText(record, name);
        if (!record->lookup(name)) break;
    }
    return report;
}

TEST(Corpus, KnownPhotosGiveTheirReportOrFailure) {
    PHOTOCAP_NEED_TEST_DATA(corpus);
    const struct {
        const char* file;
        std::string_view report;
    } cases[] = {
        {"Nikon_D70.jpg", R"(2008-3-15 9:52:1 | "NIKON D70" | "NIKON CORPORATION" | "9/1" | 150 | 200)"},
        {"Konica_Minolta_DiMAGE_Z3.jpg", R"(2005-3-10 15:10:48 | "DiMAGE Z3" | "KONICA MINOLTA " | "28/10" | 35 | 200)"},
        {"Canon_40D.jpg",
         R"(2008-5-30 15:56:1 | "Canon EOS 40D" | "Canon" | "71/10" | exif: tag "FocalLengthIn35mmFilm" is not present)"},
        {"Kodak_CX7530.jpg", R"(2005-8-13 9:47:23 | "KODAK CX7530 ZOOM DIGITAL CAMERA" | "EASTMAN KODAK COMPANY" | )"
                             R"("23/5" | 102 | exif: tag "ISOSpeedRatings" is not present)"},
        {"PaintTool_sample.jpg", R"(exif: tag "DateTime" is not present)"},
        {"xmp_no_exif.jpg", "exif: failed to find exif intro marker"},
        {"exif-org_olympus-d320l.jpg", "EOF"},
        {"exif-org_kodak-dc210.jpg", "exif: decode failed (zero length tag value) "},
    };
    for (const auto& c : cases) {
        const auto path = corpus / c.file;
        if (!std::filesystem::exists(path)) continue;
        EXPECT_EQ(reportOf(decodeBytes(readFile(path))), c.report) << c.file;
    }
}

TEST(Corpus, NoPhotoIsReadBeyondItsExifSegmentAndOneBuffer) {
    PHOTOCAP_NEED_TEST_DATA(corpus);
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".jpg") continue;
        const Bytes file = readFile(entry.path());
        // Where the first 0xFF 0xE1 segment ends, found the simple way.
        std::size_t end = file.size();
        for (std::size_t i = 0; i + 3 < file.size(); ++i) {
            if (file[i] != 0xFF) continue;
            if (file[i + 1] == 0xE1) {
                const std::size_t length = std::size_t{file[i + 2]} << 8 | file[i + 3];
                if (length == 2) {
                    i += 3;
                    continue;
                }
                end = std::min(file.size(), i + 2 + length);
                break;
            }
            ++i;  // the byte after 0xFF is never a marker start
        }
        MemorySource source(file);
        (void)metadata::decodeExif(source);
        EXPECT_LE(source.bytesRead(), std::min(file.size(), end + metadata::BufferedInput::bufferSize))
            << entry.path().filename();
    }
}

}  // namespace
}  // namespace photocap::testing
