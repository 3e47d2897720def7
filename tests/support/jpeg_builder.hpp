#pragma once
// Builds JPEG fixtures in code with libjpeg-turbo's encoder, and patches their bytes.
//
//   JpegFixture fixture;
//   fixture.width = 33; fixture.height = 17;
//   fixture.sampling = {{2, 2}, {1, 1}, {1, 1}};        // 4:2:0
//   fixture.scans = JpegScans::progressive;
//   Bytes file = encodeJpeg(fixture);
//   Bytes broken = splice(file, findSegment(file, 0xC4), 0, segment(0xFE, {'h', 'i'}));
//
// The samples are given per component on the component's own grid (ceil(width * h / hmax) by
// ceil(height * v / vmax)) and handed to the encoder as raw data, so no downsampling or colour
// conversion changes them before the DCT. With quality 100 a block of one value decodes to that
// value exactly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace photocap::testing {

using Bytes = std::vector<std::uint8_t>;

// The encoder's colour space: it picks the component identifiers (1, 2, 3; 'R', 'G', 'B';
// 'C', 'M', 'Y', 'K'; 1 to 4) and the markers written by default (JFIF for grey and YCbCr,
// Adobe with transform 0 for RGB and CMYK, 2 for YCCK).
enum class JpegColour { grey, yCbCr, rgb, cmyk, ycck };

enum class JpegScans {
    interleaved,       // one sequential scan with every component
    perComponent,      // one sequential scan per component
    progressive,       // the encoder's standard progression
};

// The stored sample of component `c` at (x, y) of that component's grid.
using SampleFunction = std::function<std::uint8_t(int c, std::uint32_t x, std::uint32_t y)>;

struct JpegFixture {
    std::uint32_t width = 16, height = 16;
    JpegColour colour = JpegColour::yCbCr;
    // (h, v) per component; empty gives 1x1 everywhere.
    std::vector<std::pair<int, int>> sampling;
    // Component identifiers replacing the encoder's, if not empty.
    std::vector<std::uint8_t> ids;
    JpegScans scans = JpegScans::interleaved;
    unsigned restartInterval = 0;  // MCUs per interval, 0 for none
    int quality = 90;
    bool arithmetic = false;
    std::optional<bool> jfif;   // write a JFIF APP0 marker; unset: the encoder's default
    std::optional<bool> adobe;  // write an Adobe APP14 marker; unset: the encoder's default
    // Segments written after the encoder's APP markers, before the tables: {marker, payload}.
    std::vector<std::pair<std::uint8_t, Bytes>> extraSegments;
    SampleFunction sample;  // unset: photoLikeSample
};

// Smooth gradients with edges and a little grain, so the file compresses like a photograph.
std::uint8_t photoLikeSample(int c, std::uint32_t x, std::uint32_t y);

Bytes encodeJpeg(const JpegFixture& fixture);

// The size of component c's sample grid in `fixture`.
std::pair<std::uint32_t, std::uint32_t> componentGrid(const JpegFixture& fixture, int c);

// ---- byte surgery ----

// FF `marker`, the 16-bit length, the payload.
Bytes segment(std::uint8_t marker, const Bytes& payload);

struct JpegPart {
    std::uint8_t marker = 0;  // 0 for the entropy-coded data after an SOS
    std::size_t offset = 0;   // where its first byte is
    std::size_t size = 0;     // all of its bytes: marker, length, payload; or the data
};

// SOI, each segment, each scan's entropy-coded data and EOI of a well-formed file, in order.
std::vector<JpegPart> jpegParts(const Bytes& file);

// The offset of the `occurrence`-th segment with this marker (not counting entropy-coded data).
std::size_t findSegment(const Bytes& file, std::uint8_t marker, int occurrence = 0);
// The part (segment or entropy data) starting at `offset`.
JpegPart partAt(const Bytes& file, std::size_t offset);

// `file` with `removed` bytes at `offset` replaced by `inserted`.
Bytes splice(const Bytes& file, std::size_t offset, std::size_t removed, const Bytes& inserted);
Bytes firstBytes(const Bytes& file, std::size_t size);

}  // namespace photocap::testing
