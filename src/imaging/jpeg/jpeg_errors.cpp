/*
 * Turns a JpegError code into the failure that the decoder returns. Each code has one text in a
 * table built at compile time, and jpegFailure looks it up, fills in the details and wraps the
 * result as an unexpected Error. The prefixes "invalid JPEG format", "unsupported JPEG feature"
 * and "image" are part of the texts and are not added later, so a new entry has to bring its own.
 * The table and the enumeration must be changed together.
 */
#include "imaging/jpeg/jpeg_errors.hpp"

#include <array>

namespace photocap::imaging::jpeg {
namespace {

// The one table of texts, in the order of JpegError.
constexpr auto errorTexts = std::to_array<ErrorText<JpegError>>({
    {JpegError::unexpectedEof, "unexpected EOF"},
    {JpegError::eof, "EOF"},

    {JpegError::missingSoi, "invalid JPEG format: missing SOI marker"},
    {JpegError::shortSegmentLength, "invalid JPEG format: short segment length"},
    {JpegError::unknownMarker, "invalid JPEG format: unknown marker"},
    {JpegError::multipleSof, "invalid JPEG format: multiple SOF markers"},
    {JpegError::sofWrongLength, "invalid JPEG format: SOF has wrong length"},
    {JpegError::repeatedComponentId, "invalid JPEG format: repeated component identifier"},
    {JpegError::badTq, "invalid JPEG format: bad Tq value"},
    {JpegError::badSamplingFactor, "invalid JPEG format: luma/chroma subsampling ratio"},
    {JpegError::dqtWrongLength, "invalid JPEG format: DQT has wrong length"},
    {JpegError::badPq, "invalid JPEG format: bad Pq value"},
    {JpegError::dhtWrongLength, "invalid JPEG format: DHT has wrong length"},
    {JpegError::huffmanZeroLength, "invalid JPEG format: Huffman table has zero length"},
    {JpegError::huffmanExcessiveLength, "invalid JPEG format: Huffman table has excessive length"},
    {JpegError::badTc, "invalid JPEG format: bad Tc value"},
    {JpegError::badTh, "invalid JPEG format: bad Th value"},
    {JpegError::driWrongLength, "invalid JPEG format: DRI has wrong length"},
    {JpegError::missingSof, "invalid JPEG format: missing SOF marker"},
    {JpegError::sosWrongLength, "invalid JPEG format: SOS has wrong length"},
    {JpegError::sosLengthInconsistent, "invalid JPEG format: SOS length inconsistent with number of components"},
    {JpegError::unknownComponentSelector, "invalid JPEG format: unknown component selector"},
    {JpegError::repeatedComponentSelector, "invalid JPEG format: repeated component selector"},
    {JpegError::badTd, "invalid JPEG format: bad Td value"},
    {JpegError::badTa, "invalid JPEG format: bad Ta value"},
    {JpegError::totalSamplingFactorsTooLarge, "invalid JPEG format: total sampling factors too large"},
    {JpegError::badSpectralSelection, "invalid JPEG format: bad spectral selection bounds"},
    {JpegError::progressiveAcForSeveralComponents, "invalid JPEG format: progressive AC coefficients for more than one component"},
    {JpegError::badSuccessiveApproximation, "invalid JPEG format: bad successive approximation values"},
    {JpegError::badRstMarker, "invalid JPEG format: bad RST marker"},
    {JpegError::badHuffmanCode, "invalid JPEG format: bad Huffman code"},
    {JpegError::uninitializedHuffmanTable, "invalid JPEG format: uninitialized Huffman table"},
    {JpegError::shortHuffmanData, "invalid JPEG format: short Huffman data"},
    {JpegError::missingFf00, "invalid JPEG format: missing 0xff00 sequence"},
    {JpegError::tooManyCoefficients, "invalid JPEG format: too many coefficients"},
    {JpegError::unexpectedHuffmanCode, "invalid JPEG format: unexpected Huffman code"},
    {JpegError::missingSos, "invalid JPEG format: missing SOS marker"},

    {JpegError::unsupportedMarker, "unsupported JPEG feature: unknown marker"},
    {JpegError::numberOfComponents, "unsupported JPEG feature: number of components"},
    {JpegError::precision, "unsupported JPEG feature: precision"},
    {JpegError::unsupportedSubsampling, "unsupported JPEG feature: luma/chroma subsampling ratio"},
    {JpegError::excessiveDcComponent, "unsupported JPEG feature: excessive DC component"},
    {JpegError::cmykWithoutAdobe, "unsupported JPEG feature: unknown color model: 4-component JPEG doesn't have Adobe APP14 metadata"},
    {JpegError::repeatedSequentialScan, "unsupported JPEG feature: sequential scan after all components were decoded"},
    {JpegError::tooManyScans, "unsupported JPEG feature: more than 256 scans"},

    {JpegError::sideLimit, "image: JPEG of {}x{} pixels has a side longer than the limit of {} pixels"},
    {JpegError::coefficientLimit,
     "image: JPEG of {}x{} pixels needs {} bytes of coefficient buffers, more than the limit of {} bytes"},
    {JpegError::outOfMemory, "image: not enough memory to decode the JPEG of {}x{} pixels"},
    {JpegError::libraryMessage, "image: JPEG decoder: {}"},
});

// Checked while compiling, so a table that fails the check stops the build instead of giving wrong
// texts at run time. libraryMessage is named here as the last code: put new codes before it, or
// change this argument along with the enumeration.
static_assert(listsEveryErrorInOrder(errorTexts, JpegError::libraryMessage));

}  // namespace

// The details fill the {} places in order: sideLimitFailure passes width, height and limit, so a
// 65501x10 frame gives "JPEG of 65501x10 pixels has a side longer than the limit of 65500 pixels".
// decodeJpeg reports walk.failure without details, so codes stored there need texts without {}.
// The views are only borrowed, often from temporary std::to_string results that end with the
// caller's statement, so the message must be composed within this call.
std::unexpected<Error> jpegFailure(JpegError error, std::initializer_list<std::string_view> details) {
    // The Error can still be adjusted by the caller before it is returned, as outOfMemoryFailure
    // does with the kind.
    return fail(errorText(errorTexts, error, details));
}

}  // namespace photocap::imaging::jpeg
