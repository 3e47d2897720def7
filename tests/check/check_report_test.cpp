// What photocap-check prints for refused photos and in its summary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_report.hpp"

namespace photocap::check {
namespace {

TEST(CheckReport, ARefusalIsTheFailureTextOnTheNamesLine) {
    EXPECT_EQ(refusalLine("a.jpg", "EOF"), "a.jpg: EOF");
    EXPECT_EQ(refusalLine("a.jpg", "EOF\n"), "a.jpg: EOF");
    EXPECT_EQ(refusalLine("a b.jpg", "first\nsecond\nthird\n"), "a b.jpg: first\n  second\n  third");
    EXPECT_EQ(stopBeforeAnyPhotoLine("truetype: bad\nmore\n"), "photocap stops before any photo: truetype: bad\n  more");
}

TEST(CheckReport, TheSummaryCountsTextsMostFrequentFirst) {
    struct Case {
        std::size_t photos;
        std::vector<std::string> refusals;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {0, {}, "0 photos: 0 ready, 0 refused\n"},
        {1, {}, "1 photo: 1 ready, 0 refused\n"},
        {1, {"EOF"}, "1 photo: 0 ready, 1 refused\n  1x EOF\n"},
        // Ties in byte order of the texts, capitals first; a final line feed is no part of a text.
        {5, {"b", "a\n", "B", "a", "b"}, "5 photos: 0 ready, 5 refused\n  2x a\n  2x b\n  1x B\n"},
        // Counts of several digits align; further lines of a text stand under its first.
        {12, {"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "two\nlines"},
         "12 photos: 1 ready, 11 refused\n  10x x\n   1x two\n      lines\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(summary(c.photos, c.refusals), c.summary) << c.summary;
}

}  // namespace
}  // namespace photocap::check
