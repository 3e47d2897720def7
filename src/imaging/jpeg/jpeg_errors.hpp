#pragma once
// Every reason a JPEG is refused, as a named code with one table of texts, so that the marker walk,
// the decoding limits and the library error mapping can only ever produce the texts listed here.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "error.hpp"

namespace photocap::imaging::jpeg {

enum class JpegError : std::uint8_t {
    // The file ends early: "unexpected EOF" where a marker, a length or segment data is due, "EOF"
    // among the bytes skipped between segments.
    unexpectedEof,
    eof,

    // Data that breaks a rule of the format: "invalid JPEG format: ...".
    missingSoi,
    shortSegmentLength,
    unknownMarker,
    multipleSof,
    sofWrongLength,
    repeatedComponentId,
    badTq,
    badSamplingFactor,
    dqtWrongLength,
    badPq,
    dhtWrongLength,
    huffmanZeroLength,
    huffmanExcessiveLength,
    badTc,
    badTh,
    driWrongLength,
    missingSof,
    sosWrongLength,
    sosLengthInconsistent,
    unknownComponentSelector,
    repeatedComponentSelector,
    badTd,
    badTa,
    totalSamplingFactorsTooLarge,
    badSpectralSelection,
    progressiveAcForSeveralComponents,
    badSuccessiveApproximation,
    badRstMarker,
    badHuffmanCode,
    uninitializedHuffmanTable,
    shortHuffmanData,
    missingFf00,
    tooManyCoefficients,
    unexpectedHuffmanCode,
    missingSos,

    // Features outside what photocap decodes: "unsupported JPEG feature: ...".
    unsupportedMarker,
    numberOfComponents,
    precision,
    unsupportedSubsampling,
    excessiveDcComponent,
    cmykWithoutAdobe,
    repeatedSequentialScan,
    tooManyScans,

    // What one picture may cost, and the library's own words for a fault no rule names:
    // "image: ...".
    sideLimit,
    coefficientLimit,
    outOfMemory,
    libraryMessage,
};

std::unexpected<Error> jpegFailure(JpegError error, std::initializer_list<std::string_view> details = {});

}  // namespace photocap::imaging::jpeg
