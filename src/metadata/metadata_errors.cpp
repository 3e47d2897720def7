/*
 * Turns an error code and its details into the text of a failure. All wordings sit in one constant
 * table with one row per code, and both functions below go through it: one returns the bare text,
 * the other wraps that text as a failure to return. A cause can thus be made into text first and
 * then passed as a detail of a wider failure.
 */
#include "metadata/metadata_errors.hpp"

#include <array>
#include <cstddef>

namespace photocap::metadata {
namespace {

// The one table of texts, in the order of MetadataError.
constexpr auto errorTexts = std::to_array<ErrorText<MetadataError>>({
    {MetadataError::eof, "EOF"},
    {MetadataError::unexpectedEof, "unexpected EOF"},

    {MetadataError::noByteOrder, "tiff: could not read tiff byte order"},
    {MetadataError::noTiffMarker, "tiff: could not find special tiff marker"},
    {MetadataError::noFirstIfdOffset, "tiff: could not read offset to first IFD"},
    {MetadataError::tagIdRead, "tiff: tag id read failed: {}"},
    {MetadataError::tagTypeRead, "tiff: tag type read failed: {}"},
    {MetadataError::tagCountRead, "tiff: tag component count read failed: {}"},
    {MetadataError::invalidCount, "invalid Count offset in tag"},
    {MetadataError::zeroLengthValue, "zero length tag value"},
    {MetadataError::tagOffsetRead, "tiff: tag offset read failed: {}"},
    {MetadataError::shortTagValue, "tiff: short read of tag value"},
    {MetadataError::ifdCountRead, "tiff: failed to read IFD tag count: {}"},
    // Spelt as the tool has always printed it.
    {MetadataError::nextIfdOffsetRead, "tiff: falied to read offset to next IFD: {}"},
    {MetadataError::seekToIfd, "tiff: seek to IFD failed"},
    {MetadataError::seekAfterEof, "tiff: seek offset after EOF"},
    {MetadataError::tooManyChainEntries, "tiff: more than {} entries in the IFD chain"},
    {MetadataError::recursiveIfd, "tiff: recursive IFD"},

    {MetadataError::headerRead, "exif: error reading 4 byte header, got {}, {}"},
    {MetadataError::couldNotReadData, "tiff: could not read data"},
    {MetadataError::streamTooLarge, "tiff: data larger than the {} MiB limit"},
    {MetadataError::rawHeaderReadError, "exif: unexpected raw exif header read error"},
    {MetadataError::unexpectedRawHeader, "exif: unexpected raw exif header; got {}, want {}"},
    {MetadataError::noIntroMarker, "exif: failed to find exif intro marker"},

    // The trailing space is part of the text.
    {MetadataError::decodeFailed, "exif: decode failed ({}) "},
    {MetadataError::noDirectory, "exif: parser 0 failed (Invalid exif data)"},
    {MetadataError::loadingExifSubIfd, "loading EXIF sub-IFD: {}"},
    {MetadataError::loadingGpsSubIfd, "loading GPS sub-IFD: {}"},
    {MetadataError::loadingInteroperabilitySubIfd, "loading Interoperability sub-IFD: {}"},
    {MetadataError::subIfdNegativeSeek, "exif: seek to sub-IFD {} failed: negative position"},
    {MetadataError::subIfdDecode, "exif: sub-IFD {} decode failed: {}"},
    {MetadataError::valuesTooLarge, "exif: tag values larger than the {} MiB limit"},
    {MetadataError::notPresent, "exif: tag {} is not present"},

    {MetadataError::timeNotText, "DateTime[Original] not in string format"},
    {MetadataError::timeOutOfRange, "parsing time \"{}\": {} out of range"},
    {MetadataError::timeCannotParse, "parsing time \"{}\" as \"{}\": cannot parse \"{}\" as \"{}\""},
    {MetadataError::timeExtraText, "parsing time \"{}\": extra text: {}"},
});

// Checked while compiling, so a row that is missing or out of place stops the build. The second
// argument is the last code of the enum; a code added behind it has to take its place here, along
// with a row at the end of the table.
static_assert(listsEveryErrorInOrder(errorTexts, MetadataError::timeExtraText));

}  // namespace

// Details are not quoted here. The text for an absent tag has no quotation marks of its own, so
// ExifRecord::lookup passes quotedText(name), while the time texts have the marks in the table and
// get the plain text. With the details 2020:13:01 and month, timeOutOfRange reads: parsing time
// "2020:13:01": month out of range.
std::string metadataErrorText(MetadataError error, std::initializer_list<std::string_view> details) {
    return errorText(errorTexts, error, details);
}

// The result fits any Result type, whatever its value, so callers can return it directly. The text
// is built before the call returns, so details may be views of temporaries.
std::unexpected<Error> metadataFailure(MetadataError error, std::initializer_list<std::string_view> details) {
    return fail(metadataErrorText(error, details));
}

}  // namespace photocap::metadata
