#pragma once
// What a libjpeg-turbo error or warning means for photocap. Corrupt entropy-coded data is reported
// by the library as a warning after which it would go on with made-up samples; every such warning
// fails the decode instead. The mapping is one table in library_messages.cpp.

#include <cstdint>

#include "imaging/jpeg/jpeg_errors.hpp"

namespace photocap::imaging::jpeg {

// Where the library was when it spoke, for the messages whose reason depends on it.
struct LibrarySituation {
    bool insideScan = false;          // rows of the current scan are still to be decoded
    bool scanDataEndsAtEof = false;   // the current scan's data runs into the end of the file
    int foundMarker = 0;              // the marker met where a restart marker was due
    bool acRefinement = false;        // a progressive AC refinement scan
    bool refinementTableHasWideValues = false;  // its AC table holds sizes other than 0 and 1
};

enum class LibraryOutcome : std::uint8_t {
    carryOn,           // not a sign of damage, or a rule photocap does not have
    reason,            // fail with `reason`
    outOfMemory,
    coefficientLimit,  // the memory bound on coefficient buffers was reached
    sideLimit,         // a side longer than the library decodes
    libraryText,       // unforeseen: fail with the library's own message
};

struct LibraryVerdict {
    LibraryOutcome outcome = LibraryOutcome::carryOn;
    JpegError reason = JpegError::badHuffmanCode;
};

// `code` is a J_MESSAGE_CODE; warnings are messages of level -1, errors end the decode.
LibraryVerdict judgeLibraryWarning(int code, const LibrarySituation& situation);
LibraryVerdict judgeLibraryError(int code);

}  // namespace photocap::imaging::jpeg
