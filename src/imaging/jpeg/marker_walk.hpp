#pragma once
// Our own pass over a JPEG's marker stream. It enforces the accepted subset (processes, precision,
// components, sampling factors, table and scan parameters) and finds every structural failure with
// its exact reason, before libjpeg-turbo sees a byte. It also records what the library needs to
// decode the scans: where the stream it may read ends, and the frame layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/jpeg/jpeg_errors.hpp"

namespace photocap::imaging::jpeg {

// Every scan walks all blocks of its components, even one that codes them as a single run of
// empty blocks in a few bytes, so the scan count, not the file size, bounds the decoding time.
// Encoders write about ten scans for a progressive picture; 256 leave room for any of them.
inline constexpr int maxScans = 256;

struct FrameComponent {
    std::uint8_t id = 0;
    std::uint8_t h = 1, v = 1;  // sampling factors as the frame header states them
    std::uint8_t tq = 0;
};

struct Frame {
    std::uint8_t sofMarker = 0;  // 0xC0 baseline, 0xC1 extended sequential, 0xC2 progressive
    std::uint16_t width = 0, height = 0;
    std::uint8_t componentCount = 0;
    std::array<FrameComponent, 4> components{};

    bool progressive() const { return sofMarker == 0xC2; }
    bool empty() const { return width == 0 || height == 0; }
};

// A quantisation table that a scan uses before any DQT defined it. Such a table holds zeros, so
// the components dequantise to flat mid-grey; the library refuses undefined tables, so it is
// handed an all-zero DQT segment at `offset`.
struct MissingQuantTable {
    std::size_t offset = 0;
    std::uint8_t table = 0;
};

struct MarkerWalk {
    bool hasFrame = false;
    Frame frame;
    bool jfif = false;
    bool adobe = false;
    std::uint8_t adobeTransform = 0;

    // The first structural failure in stream order, if any.
    std::optional<JpegError> failure;

    // The library reads file bytes [0, streamEnd). When the walk reached EOI that range ends with
    // it; otherwise it ends where the failing marker began and an EOI must be appended, so that
    // the library decodes exactly the scans that come before the failure.
    std::size_t streamEnd = 0;
    bool streamEndsWithEoi = false;
    // Scans whose headers passed every check and lie within the stream.
    int scanCount = 0;
    // The entropy-coded data of the last of those scans runs into the end of the file.
    bool lastScanRunsToEof = false;
    // Progressive, or the first scan leaves out a component: the library then keeps the
    // coefficients of the whole picture until the last scan.
    bool wholeImageCoefficients = false;
    std::vector<MissingQuantTable> missingQuantTables;
};

// `file` is a whole file in memory.
MarkerWalk walkMarkers(std::span<const std::uint8_t> file);

}  // namespace photocap::imaging::jpeg
