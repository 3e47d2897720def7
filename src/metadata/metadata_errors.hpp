#pragma once
// Every text the EXIF reader and the shooting time fail with, in one table, so each wording exists
// once and a reader finds them all here. A text's {} slots take the details of one failure in turn.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

#include "error.hpp"

namespace photocap::metadata {

enum class MetadataError : std::uint8_t {
    // Why an item of the TIFF stream cannot be read: the causes in the texts below.
    eof,
    unexpectedEof,

    // The TIFF stream and its directories.
    noByteOrder,
    noTiffMarker,
    noFirstIfdOffset,
    tagIdRead,
    tagTypeRead,
    tagCountRead,
    invalidCount,
    zeroLengthValue,
    tagOffsetRead,
    shortTagValue,
    ifdCountRead,
    nextIfdOffsetRead,
    seekToIfd,
    seekAfterEof,
    tooManyChainEntries,
    recursiveIfd,

    // Finding the TIFF stream in the file.
    headerRead,
    couldNotReadData,
    streamTooLarge,
    rawHeaderReadError,
    unexpectedRawHeader,
    noIntroMarker,

    // The EXIF record.
    decodeFailed,
    noDirectory,
    loadingExifSubIfd,
    loadingGpsSubIfd,
    loadingInteroperabilitySubIfd,
    subIfdNegativeSeek,
    subIfdDecode,
    valuesTooLarge,
    notPresent,

    // The shooting time.
    timeNotText,
    timeOutOfRange,
    timeCannotParse,
    timeExtraText,
};

// The text with its slots filled from `details`, in order, for a text that another one quotes.
std::string metadataErrorText(MetadataError error, std::initializer_list<std::string_view> details = {});

std::unexpected<Error> metadataFailure(MetadataError error, std::initializer_list<std::string_view> details = {});

}  // namespace photocap::metadata
