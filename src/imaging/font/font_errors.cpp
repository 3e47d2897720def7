/*
 * Turns a FontError and its details into the failure value the font parser returns. The texts sit
 * in one constexpr table with a row for each error, and fontFailure completes the chosen text with
 * the details before wrapping it. Enumerators and rows have to change together: a new error needs
 * its row at the matching place in the table.
 */
#include "imaging/font/font_errors.hpp"

#include <array>
#include <cstddef>

namespace photocap::imaging {
namespace {

// The one table of texts, in the order of FontError.
constexpr auto errorTexts = std::to_array<ErrorText<FontError>>({
    {FontError::dataTooShort, "truetype: invalid TrueType format: TTF data is too short"},
    {FontError::badTtfVersion, "truetype: invalid TrueType format: bad TTF version"},
    {FontError::badTtcVersion, "truetype: invalid TrueType format: bad TTC version"},
    {FontError::badTtcFontCount, "truetype: invalid TrueType format: bad number of TTC fonts"},
    {FontError::ttcOffsetTableTooShort, "truetype: invalid TrueType format: TTC offset table is too short"},
    {FontError::badTtcOffset, "truetype: invalid TrueType format: bad TTC offset"},
    {FontError::recursiveTtc, "truetype: invalid TrueType format: recursive TTC"},
    // The sum shown as a 32-bit number, as the table record holds it.
    {FontError::tableOutOfBounds, "truetype: invalid TrueType format: offset + length too large: {}"},
    {FontError::badHeadLength, "truetype: invalid TrueType format: bad head length: {}"},
    {FontError::badIndexToLocFormat, "truetype: invalid TrueType format: bad indexToLocFormat: {}"},
    {FontError::badMaxpLength, "truetype: invalid TrueType format: bad maxp length: {}"},
    {FontError::badHheaLength, "truetype: invalid TrueType format: bad hhea length: {}"},
    {FontError::badHmtxLength, "truetype: invalid TrueType format: bad hmtx length: {}"},
    {FontError::cmapTooShort, "truetype: invalid TrueType format: cmap too short"},
    {FontError::badCmapOffset, "truetype: invalid TrueType format: bad cmap offset"},
    {FontError::badSegCountX2, "truetype: invalid TrueType format: bad segCountX2: {}"},
    // The subtable's first four bytes in hexadecimal.
    {FontError::badCmapFormat12Reserved, "truetype: invalid TrueType format: cmap format: {}"},
    {FontError::inconsistentCmapLength, "truetype: invalid TrueType format: inconsistent cmap length"},
    {FontError::kernTooShort, "truetype: invalid TrueType format: kern data too short"},
    {FontError::badKernTableLength, "truetype: invalid TrueType format: bad kern table length"},

    {FontError::cmapEncoding, "truetype: unsupported TrueType feature: cmap encoding"},
    {FontError::cmapLanguage, "truetype: unsupported TrueType feature: language: {}"},
    {FontError::cmapFormat, "truetype: unsupported TrueType feature: cmap format: {}"},
    {FontError::kernVersion, "truetype: unsupported TrueType feature: kern version: {}"},
    {FontError::kernNoTables, "truetype: unsupported TrueType feature: kern nTables: 0"},
    {FontError::kernCoverage, "truetype: unsupported TrueType feature: kern coverage: 0x{}"},
});

// Checked while compiling, so a table out of step with the enum stops the build. The second
// argument is the last enumerator; an error added after kernCoverage must take its place here.
static_assert(listsEveryErrorInOrder(errorTexts, FontError::kernCoverage));

}  // namespace

// Give one detail for a text with a {} slot and none for the others: badHeadLength with "12" ends
// in "bad head length: 12". The text of kernCoverage already holds the 0x, so its detail is the
// digits alone. The result carries no value type, so functions with different Result types can
// return it directly.
std::unexpected<Error> fontFailure(FontError error, std::initializer_list<std::string_view> details) {
    return fail(errorText(errorTexts, error, details));
}

}  // namespace photocap::imaging
