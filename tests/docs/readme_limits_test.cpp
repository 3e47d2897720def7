// The README's list of limits against the constants the code enforces, so the two cannot drift:
// every row of the table names one constant's value, and every limit has its row.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/caption/scaled_font.hpp"
#include "imaging/font/glyph_outline.hpp"
#include "imaging/jpeg/decode_limits.hpp"
#include "imaging/jpeg/marker_walk.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/png_decode/png_pixels.hpp"
#include "metadata/decode_exif.hpp"
#include "metadata/tiff_stream.hpp"
#include "metadata/tiff_stream_input.hpp"
#include "platform/files.hpp"

namespace photocap::testing {
namespace {

// Limits are turned into the text the README uses for them, and limitRows reads the README's own
// table back as pairs of cells. The test matches the two by the start of each cell, and compares
// their counts so that an extra row fails as well. The formatting helpers check with EXPECT that a
// value can be written exactly in their unit, so a limit changed to an uneven value fails there
// too.
std::string powerOfTwo(std::uint64_t value) {
    EXPECT_TRUE(std::has_single_bit(value)) << value;
    return "2^" + std::to_string(std::countr_zero(value));
}

// Whole GiB are preferred, and anything else must be whole MiB: 3 * 2^29 bytes is not a multiple
// of 2^30 and gives "1536 MiB".
std::string bytes(std::uint64_t value) {
    if (value % (std::uint64_t{1} << 30) == 0) return std::to_string(value >> 30) + " GiB";
    EXPECT_EQ(value % (std::uint64_t{1} << 20), 0u) << value;
    return std::to_string(value >> 20) + " MiB";
}

// The rows of the table in the Limits section: "| what | limit |".
std::vector<std::pair<std::string, std::string>> limitRows() {
    // A README that cannot be opened gives no rows, which the count check in the test reports.
    std::ifstream file(std::string(PHOTOCAP_SOURCE_DIR) + "/README.md");
    std::vector<std::pair<std::string, std::string>> rows;
    bool inSection = false;
    for (std::string line; std::getline(file, line);) {
        // A "### " heading does not match "## ", so a subsection does not end the section.
        if (line.starts_with("## ")) inSection = line == "## Limits";
        if (!inSection || !line.starts_with("| ") || line.starts_with("| What") || line.starts_with("|---")) continue;
        const std::size_t middle = line.find(" | ");
        // The row must end in " |" with nothing after it. In "| a | b |", 9 characters long,
        // middle is 3: the first cell is 1 character from 2, the second 9 - 3 - 5 = 1 character
        // from 6.
        rows.emplace_back(line.substr(2, middle - 2), line.substr(middle + 3, line.size() - middle - 5));
    }
    return rows;
}

TEST(ReadmeLimits, EveryLimitIsListedWithItsValue) {
    struct Limit {
        std::string what;   // the start of the row's first cell
        std::string value;  // the start of its second
    };
    // No first cell here may be the start of another one, or its value would be checked against
    // the other's row too.
    const std::vector<Limit> limits = {
        {"pixels of a picture", powerOfTwo(imaging::maxCanvasPixels) + " pixels"},
        {"pixels of a 16-bit PNG picture", powerOfTwo(imaging::png::maxSixteenBitPixels) + " pixels"},
        {"side of a JPEG picture", std::to_string(imaging::jpeg::maxJpegSide) + " pixels"},
        {"JPEG coefficient buffers", bytes(imaging::jpeg::maxCoefficientBytes)},
        {"scans of a JPEG", std::to_string(imaging::jpeg::maxScans) + " scans"},
        {"size of a photo or font file", bytes(platform::InputFile::maxFileBytes)},
        {"EXIF data", bytes(metadata::maxTiffStreamBytes)},
        {"entries in the chain of EXIF directories", powerOfTwo(metadata::maxChainEntries) + " entries"},
        {"tag values kept", bytes(metadata::maxFieldValueBytes)},
        {"points of a glyph outline", std::to_string(imaging::maxOutlinePoints) + " points"},
        {"component glyphs loaded", std::to_string(imaging::maxGlyphComponents) + " components"},
        {"nesting of component glyphs", std::to_string(imaging::maxComponentDepth) + " levels"},
        {"distance of a glyph point", std::to_string(imaging::maxGlyphCoordinate / 64) + " pixels"},
    };
    const auto rows = limitRows();
    // EXPECT rather than ASSERT, so the loop below still names the row that is missing.
    EXPECT_EQ(rows.size(), limits.size()) << "a row of the README without its constant here, or the reverse";
    for (const Limit& limit : limits) {
        bool found = false;
        for (const auto& [what, value] : rows) {
            if (!what.starts_with(limit.what)) continue;
            found = true;
            // The README may add words after the value. The unit after the number keeps a limit of
            // 10 from matching a row that says 100.
            EXPECT_TRUE(value.starts_with(limit.value)) << limit.what << ": README says " << value << ", the code "
                                                        << limit.value;
        }
        EXPECT_TRUE(found) << "no README row for " << limit.what;
    }
}

}  // namespace
}  // namespace photocap::testing
