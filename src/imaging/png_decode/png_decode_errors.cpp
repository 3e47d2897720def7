/*
 * Turns the decoder's error codes and the zlib stream's stops into the errors that callers return.
 * pngDecodeFailure looks a code up in the table and fills in its details. streamFailure first
 * picks the code, from why the stream stopped and whether rows were still due, and then goes
 * through pngDecodeFailure too.
 */
#include "imaging/png_decode/png_decode_errors.hpp"

#include <array>
#include <string>

namespace photocap::imaging::png {
namespace {

// The one table of texts, in the order of PngDecodeError.
constexpr auto errorTexts = std::to_array<ErrorText<PngDecodeError>>({
    {PngDecodeError::unexpectedEof, "unexpected EOF"},
    {PngDecodeError::badChunkLength, "png: invalid format: Bad chunk length: {}"},
    {PngDecodeError::badIhdrLength, "png: invalid format: bad IHDR length"},
    {PngDecodeError::invalidInterlaceMethod, "png: invalid format: invalid interlace method"},
    {PngDecodeError::nonPositiveDimension, "png: invalid format: non-positive dimension"},
    {PngDecodeError::badPlteLength, "png: invalid format: bad PLTE length"},
    {PngDecodeError::plteColorTypeMismatch, "png: invalid format: PLTE, color type mismatch"},
    {PngDecodeError::badTrnsLength, "png: invalid format: bad tRNS length"},
    {PngDecodeError::trnsColorTypeMismatch, "png: invalid format: tRNS, color type mismatch"},
    {PngDecodeError::chunkOutOfOrder, "png: invalid format: chunk out of order"},
    {PngDecodeError::badIendLength, "png: invalid format: bad IEND length"},
    {PngDecodeError::invalidChecksum, "png: invalid format: invalid checksum"},
    {PngDecodeError::badFilterType, "png: invalid format: bad filter type"},
    {PngDecodeError::notEnoughPixelData, "png: invalid format: not enough pixel data"},
    {PngDecodeError::tooMuchPixelData, "png: invalid format: too much pixel data"},
    {PngDecodeError::compressionMethod, "png: unsupported feature: compression method"},
    {PngDecodeError::filterMethod, "png: unsupported feature: filter method"},
    {PngDecodeError::dimensionOverflow, "png: unsupported feature: dimension overflow"},
    {PngDecodeError::depthAndColourType, "png: unsupported feature: bit depth {}, color type {}"},

    {PngDecodeError::zlibInvalidHeader, "zlib: invalid header"},
    {PngDecodeError::zlibInvalidDictionary, "zlib: invalid dictionary"},
    {PngDecodeError::zlibInvalidChecksum, "zlib: invalid checksum"},
    {PngDecodeError::corruptDeflate, "flate: corrupt input before offset {}"},
    {PngDecodeError::zlibOutOfMemory, "zlib: out of memory"},

    {PngDecodeError::endUnexpectedEof, "png: invalid format: unexpected EOF"},
    {PngDecodeError::endZlibInvalidHeader, "png: invalid format: zlib: invalid header"},
    {PngDecodeError::endZlibInvalidDictionary, "png: invalid format: zlib: invalid dictionary"},
    {PngDecodeError::endZlibInvalidChecksum, "png: invalid format: zlib: invalid checksum"},
    {PngDecodeError::endCorruptDeflate, "png: invalid format: flate: corrupt input before offset {}"},
    {PngDecodeError::endZlibOutOfMemory, "png: invalid format: zlib: out of memory"},
});

// The check is given the enum's last value, so an enumerator added after it must take its place
// here, as well as get a row in the table.
static_assert(listsEveryErrorInOrder(errorTexts, PngDecodeError::endZlibOutOfMemory));

// The decompressor's own fault, as its text stands while rows are due or once they are all in.
PngDecodeError decompressorFault(StreamStop stop, StreamPhase phase) {
    // Each fault has two codes, and the phase picks one: streamChecksum gives "zlib: invalid
    // checksum" while rows are due, and the same words after "png: invalid format: " once they are
    // in.
    const bool rows = phase == StreamPhase::rows;
    using enum PngDecodeError;
    switch (stop) {
        case StreamStop::invalidHeader: return rows ? zlibInvalidHeader : endZlibInvalidHeader;
        case StreamStop::invalidDictionary: return rows ? zlibInvalidDictionary : endZlibInvalidDictionary;
        case StreamStop::streamChecksum: return rows ? zlibInvalidChecksum : endZlibInvalidChecksum;
        case StreamStop::corruptDeflate: return rows ? corruptDeflate : endCorruptDeflate;
        // streamFailure deals with running, complete, chunkChecksum and idatEnded itself, which
        // leaves outOfMemory for this branch. A new stop value without a case of its own would get
        // the memory text too.
        default: return rows ? zlibOutOfMemory : endZlibOutOfMemory;
    }
}

}  // namespace

// A text with {} needs one detail for each, in order: two for depthAndColourType, one for
// badChunkLength.
std::unexpected<Error> pngDecodeFailure(PngDecodeError error, std::initializer_list<std::string_view> details) {
    return fail(errorText(errorTexts, error, details));
}

std::unexpected<Error> streamFailure(StreamStatus status, StreamPhase phase) {
    switch (status.stop) {
        // checkStreamEnd does not call this for a complete stream, so complete comes from
        // decodeRows: a sound stream that holds nine rows of a ten-row picture ends here.
        case StreamStop::running:
        case StreamStop::complete:
            // Rows are still due but the stream has nothing more to give.
            return pngDecodeFailure(PngDecodeError::notEnoughPixelData);
        // A chunk's CRC belongs to the PNG layer, not to the decompressor, so its text is the same
        // in both phases.
        case StreamStop::chunkChecksum: return pngDecodeFailure(PngDecodeError::invalidChecksum);
        case StreamStop::idatEnded:
            // With every row in, what is missing is only the stream's own end.
            return pngDecodeFailure(phase == StreamPhase::rows ? PngDecodeError::notEnoughPixelData
                                                               : PngDecodeError::endUnexpectedEof);
        default: break;
    }
    // Only the two corrupt-deflate texts have a place for the offset, but it is passed for every
    // stop left. The temporary string lives until the call returns, so the view of it stays valid
    // meanwhile.
    return pngDecodeFailure(decompressorFault(status.stop, phase), {std::to_string(status.faultOffset)});
}

}  // namespace photocap::imaging::png
