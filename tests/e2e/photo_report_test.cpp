// The photo report and the metadata stage, seen from outside: which lines come out before which
// failure, for photos built byte by byte.

#include <gtest/gtest.h>

#include "support/exif_builder.hpp"
#include "support/run_tool.hpp"

namespace photocap::testing {
namespace {

TEST(PhotoReport, AMissingFieldStopsBeforeAnyReportLine) {
    struct Case {
        std::uint16_t drop;
        std::string failure;
    };
    const Case cases[] = {
        {tiffTag::make, "exif: tag \"Make\" is not present\n"},
        {tiffTag::model, "exif: tag \"Model\" is not present\n"},
        {tiffTag::fNumber, "exif: tag \"FNumber\" is not present\n"},
        {tiffTag::focalLengthIn35mmFilm, "exif: tag \"FocalLengthIn35mmFilm\" is not present\n"},
        {tiffTag::isoSpeedRatings, "exif: tag \"ISOSpeedRatings\" is not present\n"},
        {tiffTag::dateTimeOriginal, "exif: tag \"DateTime\" is not present\n"},
    };
    for (const auto& c : cases) {
        PhotoTree tree;
        tree.write("IMG_0001.JPG", jpegWithExif(fullTiff(c.drop)));
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(withoutTimestamp(result.err), c.failure);
    }
}

TEST(PhotoReport, LookupsRunInTheirOrder) {
    // Without FNumber and ISOSpeedRatings the run fails on FNumber; without a shooting time it
    // fails on that before any lookup, although Make is missing too.
    TiffBuilder noFNumberNoIso;
    noFNumberNoIso.ifd0().ascii(tiffTag::make, "ACME").ascii(tiffTag::model, "C10");
    noFNumberNoIso.exif().ascii(tiffTag::dateTimeOriginal, "2021:05:22 14:03:11");
    TiffBuilder noTimeNoMake;
    noTimeNoMake.ifd0().ascii(tiffTag::model, "C10");
    const std::pair<Bytes, std::string> cases[] = {
        {noFNumberNoIso.build(), "exif: tag \"FNumber\" is not present\n"},
        {noTimeNoMake.build(), "exif: tag \"DateTime\" is not present\n"},
    };
    for (const auto& [tiff, failure] : cases) {
        PhotoTree tree;
        tree.write("photo.jpg", jpegWithExif(tiff));
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(withoutTimestamp(result.err), failure);
    }
}

TEST(PhotoReport, AFailureTextEndingInALineFeedGetsNoSecondOne) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::make, "ACME").entryWithField(tiffTag::gpsPointer, tiffType::longType, 1, 60000);
    PhotoTree tree;
    tree.write("photo.jpg", jpegWithExif(tiff.build()));
    const RunResult result = tree.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutTimestamp(result.err),
              "loading GPS sub-IFD: exif: sub-IFD GPSInfoIFDPointer decode failed: "
              "tiff: failed to read IFD tag count: EOF\n");
}

TEST(PhotoReport, NamesPrintAsTheyAreAndPictureFailuresFollowTheReport) {
    // A TIFF file holds EXIF but is no picture the tool decodes: the report is printed, then the
    // picture stage stops the run.
    const std::string names[] = {"Café 100% {x}.tif", "IMG_%d%s.tif"};
    for (const auto& name : names) {
        PhotoTree tree;
        tree.write(name, fullTiff());
        const RunResult result = tree.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, fullTiffReport(name));
        EXPECT_EQ(withoutTimestamp(result.err), "image: unknown format\n");
    }
}

TEST(PhotoReport, ShootingTimeShowsTheLocalZoneInForceThen) {
    TiffBuilder summer(Endian::big), winter(Endian::big);
    for (auto* t : {&summer, &winter}) {
        t->ifd0().ascii(tiffTag::make, "ACME").ascii(tiffTag::model, "ACME C10");
        t->exif().rationals(tiffTag::fNumber, {{28, 10}}).shorts(tiffTag::isoSpeedRatings, {200})
            .shorts(tiffTag::focalLengthIn35mmFilm, {50});
    }
    summer.exif().ascii(tiffTag::dateTimeOriginal, "2021:05:22 14:03:11.5");
    winter.ifd0().ascii(tiffTag::dateTime, "2021:01:22 14:03:11");
    PhotoTree tree;
    tree.write("a.tif", summer.build());
    tree.write("b.tif", winter.build());
    const RunResult first = tree.run({}, {"TZ=Europe/Berlin"});
    EXPECT_EQ(first.out, fullTiffReport("a.tif", "2021-05-22 14:03:11.5 +0200 CEST"));
    std::filesystem::remove(tree.root() / "a.tif");
    const RunResult second = tree.run({}, {"TZ=Europe/Berlin"});
    EXPECT_EQ(second.out, fullTiffReport("b.tif", "2021-01-22 14:03:11 +0100 CET"));
}

TEST(PhotoReport, TheZoneRulesOfTheSystemDecideThePeriod) {
    // Windows applies the zone's current rule to every year: in 2005 US daylight saving began on
    // 3 April, yet Windows shows a photo of 20 March as daylight time. The tz database knows the
    // rule of each year. Tokyo has had no daylight saving since 1951 on either system.
    struct Case {
        const char* zone;
        const char* shot;
        std::string shown;
    };
    const Case cases[] = {
        {"America/Los_Angeles", "2005:03:20 12:00:00",
         toolIsWindows() ? "2005-03-20 12:00:00 -0700 PDT" : "2005-03-20 12:00:00 -0800 PST"},
        {"America/Los_Angeles", "2005:07:20 12:00:00", "2005-07-20 12:00:00 -0700 PDT"},
        {"America/Los_Angeles", "2005:01:20 12:00:00", "2005-01-20 12:00:00 -0800 PST"},
        {"Asia/Tokyo", "2021:07:20 12:00:00", "2021-07-20 12:00:00 +0900 JST"},
        {"Europe/Berlin", "1990:03:20 12:00:00", "1990-03-20 12:00:00 +0100 CET"},
    };
    for (const auto& c : cases) {
        PhotoTree tree;
        tree.write("a.tif", fullTiff(0, Endian::little, c.shot));
        const RunResult result = tree.run({}, {std::string("TZ=") + c.zone});
        EXPECT_EQ(result.out, fullTiffReport("a.tif", c.shown)) << c.zone << " " << c.shot;
    }
}

}  // namespace
}  // namespace photocap::testing
