#include "metadata/metadata_errors.hpp"

#include <array>
#include <cstddef>

namespace photocap::metadata {
namespace {

struct ErrorText {
    ExifError error;
    std::string_view text;
};

// The one table of texts, in the order of ExifError.
constexpr std::array errorTexts{
    ErrorText{ExifError::eof, "EOF"},
    ErrorText{ExifError::unexpectedEof, "unexpected EOF"},

    ErrorText{ExifError::noByteOrder, "tiff: could not read tiff byte order"},
    ErrorText{ExifError::noTiffMarker, "tiff: could not find special tiff marker"},
    ErrorText{ExifError::noFirstIfdOffset, "tiff: could not read offset to first IFD"},
    ErrorText{ExifError::tagIdRead, "tiff: tag id read failed: {}"},
    ErrorText{ExifError::tagTypeRead, "tiff: tag type read failed: {}"},
    ErrorText{ExifError::tagCountRead, "tiff: tag component count read failed: {}"},
    ErrorText{ExifError::invalidCount, "invalid Count offset in tag"},
    ErrorText{ExifError::zeroLengthValue, "zero length tag value"},
    ErrorText{ExifError::tagOffsetRead, "tiff: tag offset read failed: {}"},
    ErrorText{ExifError::shortTagValue, "tiff: short read of tag value"},
    ErrorText{ExifError::ifdCountRead, "tiff: failed to read IFD tag count: {}"},
    // Spelt as the tool has always printed it.
    ErrorText{ExifError::nextIfdOffsetRead, "tiff: falied to read offset to next IFD: {}"},
    ErrorText{ExifError::seekToIfd, "tiff: seek to IFD failed"},
    ErrorText{ExifError::seekAfterEof, "tiff: seek offset after EOF"},
    ErrorText{ExifError::tooManyChainEntries, "tiff: more than {} entries in the IFD chain"},
    ErrorText{ExifError::recursiveIfd, "tiff: recursive IFD"},

    ErrorText{ExifError::headerRead, "exif: error reading 4 byte header, got {}, {}"},
    ErrorText{ExifError::couldNotReadData, "tiff: could not read data"},
    ErrorText{ExifError::streamTooLarge, "tiff: data larger than the {} MiB limit"},
    ErrorText{ExifError::rawHeaderReadError, "exif: unexpected raw exif header read error"},
    ErrorText{ExifError::unexpectedRawHeader, "exif: unexpected raw exif header; got {}, want {}"},
    ErrorText{ExifError::noIntroMarker, "exif: failed to find exif intro marker"},

    // The trailing space is part of the text.
    ErrorText{ExifError::decodeFailed, "exif: decode failed ({}) "},
    ErrorText{ExifError::noDirectory, "exif: parser 0 failed (Invalid exif data)"},
    ErrorText{ExifError::loadingExifSubIfd, "loading EXIF sub-IFD: {}"},
    ErrorText{ExifError::loadingGpsSubIfd, "loading GPS sub-IFD: {}"},
    ErrorText{ExifError::loadingInteroperabilitySubIfd, "loading Interoperability sub-IFD: {}"},
    ErrorText{ExifError::subIfdNegativeSeek, "exif: seek to sub-IFD {} failed: negative position"},
    ErrorText{ExifError::subIfdDecode, "exif: sub-IFD {} decode failed: {}"},
    ErrorText{ExifError::valuesTooLarge, "exif: tag values larger than the {} MiB limit"},
    ErrorText{ExifError::notPresent, "exif: tag {} is not present"},

    ErrorText{ExifError::timeNotText, "DateTime[Original] not in string format"},
    ErrorText{ExifError::timeOutOfRange, "parsing time \"{}\": {} out of range"},
    ErrorText{ExifError::timeCannotParse, "parsing time \"{}\" as \"{}\": cannot parse \"{}\" as \"{}\""},
    ErrorText{ExifError::timeExtraText, "parsing time \"{}\": extra text: {}"},
};

static_assert(listsEveryErrorInOrder(errorTexts, &ErrorText::error, ExifError::timeExtraText));

}  // namespace

std::string exifErrorText(ExifError error, std::initializer_list<std::string_view> details) {
    return fillSlots(errorTexts[static_cast<std::size_t>(error)].text, details);
}

}  // namespace photocap::metadata
