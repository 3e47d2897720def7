#pragma once
// Every reason a JPEG is refused, as a named code with one message table, so that the marker walk
// and the library error mapping can only ever produce the texts listed here.

#include <cstdint>
#include <string>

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
};

// The text shown in the failure line.
std::string jpegErrorText(JpegError error);

inline Error jpegFailure(JpegError error) { return Error{jpegErrorText(error)}; }

}  // namespace photocap::imaging::jpeg
