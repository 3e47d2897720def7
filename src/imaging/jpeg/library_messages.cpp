#include "imaging/jpeg/library_messages.hpp"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace photocap::imaging::jpeg {
namespace {

// How a message is judged; the context-dependent rules are resolved in `resolve`.
enum class Rule : std::uint8_t {
    ignore,
    fail,
    // The entropy-coded data ended while bits were still needed: at the end of the file it is
    // short, before a marker the marker sits where a stuffed 0xFF 0x00 had to be.
    dataEndedEarly,
    // Another marker, or stray bytes, where the next restart marker was due. A file that simply
    // ends there ends where a marker is due.
    restartMissing,
    strayBytes,
    // A code longer than the table allows; in an AC refinement scan a decoded size other than
    // 0 or 1 is reported the same way.
    huffmanCode,
    outOfMemory,
    coefficientLimit,
    sideLimit,
};

struct Entry {
    int code;
    Rule rule;
    JpegError reason;
};

constexpr JpegError none = JpegError::badHuffmanCode;  // placeholder where the rule decides

// Messages the marker walk makes unreachable still map onto the reason the walk gives first.
constexpr Entry table[] = {
    // Warnings about corrupt entropy-coded data.
    {JWRN_HIT_MARKER, Rule::dataEndedEarly, none},
    {JWRN_JPEG_EOF, Rule::fail, JpegError::shortHuffmanData},
    {JWRN_HUFF_BAD_CODE, Rule::huffmanCode, none},
    {JWRN_MUST_RESYNC, Rule::restartMissing, none},
    {JWRN_EXTRANEOUS_DATA, Rule::strayBytes, none},
    {JWRN_ARITH_BAD_CODE, Rule::fail, JpegError::badHuffmanCode},
    // Warnings about rules photocap does not have: sequential scans are decoded whatever their
    // Ss, Se, Ah and Al bytes say, and progressive scans need not come in any particular order.
    {JWRN_NOT_SEQUENTIAL, Rule::ignore, none},
    {JWRN_BOGUS_PROGRESSION, Rule::ignore, none},
    // Warnings about metadata photocap reads its own way, or not at all.
    {JWRN_ADOBE_XFORM, Rule::ignore, none},
    {JWRN_JFIF_MAJOR, Rule::ignore, none},
    {JWRN_BOGUS_ICC, Rule::ignore, none},
    {JWRN_TOO_MUCH_DATA, Rule::ignore, none},

    // Errors.
    {JERR_BAD_HUFF_TABLE, Rule::fail, JpegError::badHuffmanCode},
    {JERR_NO_HUFF_TABLE, Rule::fail, JpegError::uninitializedHuffmanTable},
    {JERR_BAD_PROGRESSION, Rule::fail, JpegError::badSuccessiveApproximation},  // Al above 13
    {JERR_BAD_MCU_SIZE, Rule::fail, JpegError::totalSamplingFactorsTooLarge},
    {JERR_EOI_EXPECTED, Rule::fail, JpegError::repeatedSequentialScan},
    {JERR_BAD_COMPONENT_ID, Rule::fail, JpegError::unknownComponentSelector},
    {JERR_SOF_DUPLICATE, Rule::fail, JpegError::multipleSof},
    {JERR_SOS_NO_SOF, Rule::fail, JpegError::missingSof},
    {JERR_NO_IMAGE, Rule::fail, JpegError::missingSos},
    {JERR_SOI_DUPLICATE, Rule::fail, JpegError::unsupportedMarker},
    {JERR_UNKNOWN_MARKER, Rule::fail, JpegError::unsupportedMarker},
    {JERR_SOF_UNSUPPORTED, Rule::fail, JpegError::unsupportedMarker},
    {JERR_BAD_PRECISION, Rule::fail, JpegError::precision},
    {JERR_COMPONENT_COUNT, Rule::fail, JpegError::numberOfComponents},
    {JERR_BAD_SAMPLING, Rule::fail, JpegError::badSamplingFactor},
    {JERR_DHT_INDEX, Rule::fail, JpegError::badTh},
    {JERR_DQT_INDEX, Rule::fail, JpegError::badTq},
    {JERR_INPUT_EOF, Rule::fail, JpegError::unexpectedEof},
    {JERR_INPUT_EMPTY, Rule::fail, JpegError::unexpectedEof},
    {JERR_OUT_OF_MEMORY, Rule::outOfMemory, none},
    {JERR_NO_BACKING_STORE, Rule::coefficientLimit, none},
    {JERR_IMAGE_TOO_BIG, Rule::sideLimit, none},
    {JERR_WIDTH_OVERFLOW, Rule::sideLimit, none},
};

const Entry* find(int code) {
    for (const Entry& e : table) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

LibraryVerdict failWith(JpegError reason) { return {LibraryOutcome::reason, reason}; }

LibraryVerdict resolve(const Entry& e, const LibrarySituation& s) {
    switch (e.rule) {
        case Rule::ignore: return {};
        case Rule::fail: return failWith(e.reason);
        case Rule::dataEndedEarly:
            return failWith(s.scanDataEndsAtEof ? JpegError::shortHuffmanData : JpegError::missingFf00);
        case Rule::restartMissing:
            return failWith(s.scanDataEndsAtEof && s.foundMarker == 0xD9 ? JpegError::unexpectedEof
                                                                          : JpegError::badRstMarker);
        case Rule::strayBytes:
            // Between segments stray bytes are skipped; inside a scan they stand where a restart
            // marker was due.
            return s.insideScan ? failWith(JpegError::badRstMarker) : LibraryVerdict{};
        case Rule::huffmanCode:
            return failWith(s.acRefinement && s.refinementTableHasWideValues ? JpegError::unexpectedHuffmanCode
                                                                             : JpegError::badHuffmanCode);
        case Rule::outOfMemory: return {LibraryOutcome::outOfMemory, none};
        case Rule::coefficientLimit: return {LibraryOutcome::coefficientLimit, none};
        case Rule::sideLimit: return {LibraryOutcome::sideLimit, none};
    }
    return {LibraryOutcome::libraryText, none};
}

}  // namespace

LibraryVerdict judgeLibraryWarning(int code, const LibrarySituation& situation) {
    const Entry* e = find(code);
    return e == nullptr ? LibraryVerdict{} : resolve(*e, situation);
}

LibraryVerdict judgeLibraryError(int code) {
    const Entry* e = find(code);
    if (e == nullptr || e->rule == Rule::ignore) return {LibraryOutcome::libraryText, none};
    return resolve(*e, LibrarySituation{});
}

}  // namespace photocap::imaging::jpeg
