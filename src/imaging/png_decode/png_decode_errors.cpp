#include "imaging/png_decode/png_decode_errors.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace photocap::imaging::png {
namespace {

constexpr std::string_view invalidFormat = "png: invalid format: ";
constexpr std::string_view unsupportedFeature = "png: unsupported feature: ";

struct FaultText {
    PngFault fault;
    std::string_view prefix;
    std::string_view reason;
};

// The one table of texts, in the order of PngFault.
constexpr std::array faultTexts{
    FaultText{PngFault::unexpectedEof, "", "unexpected EOF"},
    FaultText{PngFault::badIhdrLength, invalidFormat, "bad IHDR length"},
    FaultText{PngFault::invalidInterlaceMethod, invalidFormat, "invalid interlace method"},
    FaultText{PngFault::nonPositiveDimension, invalidFormat, "non-positive dimension"},
    FaultText{PngFault::badPlteLength, invalidFormat, "bad PLTE length"},
    FaultText{PngFault::plteColorTypeMismatch, invalidFormat, "PLTE, color type mismatch"},
    FaultText{PngFault::badTrnsLength, invalidFormat, "bad tRNS length"},
    FaultText{PngFault::trnsColorTypeMismatch, invalidFormat, "tRNS, color type mismatch"},
    FaultText{PngFault::chunkOutOfOrder, invalidFormat, "chunk out of order"},
    FaultText{PngFault::badIendLength, invalidFormat, "bad IEND length"},
    FaultText{PngFault::invalidChecksum, invalidFormat, "invalid checksum"},
    FaultText{PngFault::badFilterType, invalidFormat, "bad filter type"},
    FaultText{PngFault::notEnoughPixelData, invalidFormat, "not enough pixel data"},
    FaultText{PngFault::tooMuchPixelData, invalidFormat, "too much pixel data"},
    FaultText{PngFault::compressionMethod, unsupportedFeature, "compression method"},
    FaultText{PngFault::filterMethod, unsupportedFeature, "filter method"},
    FaultText{PngFault::dimensionOverflow, unsupportedFeature, "dimension overflow"},
    FaultText{PngFault::zlibInvalidHeader, "", "zlib: invalid header"},
    FaultText{PngFault::zlibInvalidDictionary, "", "zlib: invalid dictionary"},
    FaultText{PngFault::zlibInvalidChecksum, "", "zlib: invalid checksum"},
    FaultText{PngFault::zlibOutOfMemory, "", "zlib: out of memory"},
};

static_assert(listsEveryErrorInOrder(faultTexts, &FaultText::fault, PngFault::zlibOutOfMemory));

std::string text(PngFault fault) {
    const FaultText& entry = faultTexts[static_cast<std::size_t>(fault)];
    return std::string(entry.prefix).append(entry.reason);
}

std::string corruptInputText(std::uint64_t offset) {
    return "flate: corrupt input before offset " + std::to_string(offset);
}

// The decompressor's text for a stop, or nothing when the stop is not the decompressor's.
std::string decompressorText(StreamStatus status) {
    switch (status.stop) {
        case StreamStop::invalidHeader: return text(PngFault::zlibInvalidHeader);
        case StreamStop::invalidDictionary: return text(PngFault::zlibInvalidDictionary);
        case StreamStop::streamChecksum: return text(PngFault::zlibInvalidChecksum);
        case StreamStop::corruptDeflate: return corruptInputText(status.faultOffset);
        case StreamStop::outOfMemory: return text(PngFault::zlibOutOfMemory);
        default: return {};
    }
}

}  // namespace

std::unexpected<Error> pngFailure(PngFault fault) { return fail(text(fault)); }

std::unexpected<Error> badChunkLength(std::uint32_t length) {
    return fail(std::string(invalidFormat) + "Bad chunk length: " + std::to_string(length));
}

std::unexpected<Error> unsupportedDepthAndType(unsigned depth, unsigned colourType) {
    return fail(std::string(unsupportedFeature) + "bit depth " + std::to_string(depth) + ", color type " +
                std::to_string(colourType));
}

std::unexpected<Error> streamFailure(StreamStatus status, StreamPhase phase) {
    switch (status.stop) {
        case StreamStop::running:
        case StreamStop::complete:
            // Rows are still due but the stream has nothing more to give.
            return pngFailure(PngFault::notEnoughPixelData);
        case StreamStop::chunkChecksum: return pngFailure(PngFault::invalidChecksum);
        case StreamStop::idatEnded:
            // With every row in, what is missing is only the stream's own end.
            return phase == StreamPhase::rows ? pngFailure(PngFault::notEnoughPixelData)
                                              : fail(std::string(invalidFormat) + text(PngFault::unexpectedEof));
        default: break;
    }
    std::string decompressor = decompressorText(status);
    if (phase == StreamPhase::rows) return fail(std::move(decompressor));
    return fail(std::string(invalidFormat) + decompressor);
}

}  // namespace photocap::imaging::png
