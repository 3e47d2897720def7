#pragma once
// Why the zlib stream inside the IDAT chunks stopped giving bytes.

#include <cstdint>

namespace photocap::imaging::png {

enum class StreamStop {
    running,            // not stopped: more bytes may follow
    complete,           // deflate data ended and the Adler-32 matched
    idatEnded,          // the IDAT chunks, or the file, ended before the stream did
    chunkChecksum,      // an IDAT chunk's CRC did not match
    invalidHeader,      // the two zlib header bytes
    invalidDictionary,  // a preset dictionary other than the empty one
    corruptDeflate,     // inflate found a fault; see the fault offset
    streamChecksum,     // the Adler-32 after the deflate data did not match
    outOfMemory,        // zlib could not get its state
};

struct StreamStatus {
    StreamStop stop = StreamStop::running;
    std::uint64_t faultOffset = 0;  // for corruptDeflate
};

}  // namespace photocap::imaging::png
