#include "imaging/jpeg/jpeg_decoder.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "imaging/jpeg/colour_model.hpp"
#include "imaging/jpeg/decode_limits.hpp"
#include "imaging/jpeg/jpeg_errors.hpp"
#include "imaging/jpeg/library_decode.hpp"
#include "imaging/jpeg/marker_walk.hpp"

namespace photocap::imaging {
namespace {

using namespace photocap::imaging::jpeg;

// The bytes the library reads. Mostly the file itself; a copy only when the walk stopped before
// EOI (an EOI is appended) or a scan needs a quantisation table the file never defined.
class LibraryStream {
public:
    LibraryStream(std::span<const std::uint8_t> file, const MarkerWalk& walk) {
        const auto prefix = file.first(walk.streamEnd);
        if (walk.streamEndsWithEoi && walk.missingQuantTables.empty()) {
            bytes_ = prefix;
            return;
        }
        copy_.reserve(prefix.size() + 69 * walk.missingQuantTables.size() + 2);
        std::size_t from = 0;
        for (const MissingQuantTable& missing : walk.missingQuantTables) {
            copy_.insert(copy_.end(), prefix.begin() + static_cast<std::ptrdiff_t>(from),
                         prefix.begin() + static_cast<std::ptrdiff_t>(missing.offset));
            appendZeroQuantTable(missing.table);
            from = missing.offset;
        }
        copy_.insert(copy_.end(), prefix.begin() + static_cast<std::ptrdiff_t>(from), prefix.end());
        if (!walk.streamEndsWithEoi) copy_.insert(copy_.end(), {0xFF, 0xD9});
        bytes_ = copy_;
    }

    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    void appendZeroQuantTable(std::uint8_t table) {
        copy_.insert(copy_.end(), {0xFF, 0xDB, 0x00, 0x43, table});
        copy_.insert(copy_.end(), 64, 0x00);
    }

    std::vector<std::uint8_t> copy_;
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

Result<Picture> decodeJpeg(std::span<const std::uint8_t> file, DecodeProgress* progress, Canvas reused) {
    const MarkerWalk walk = walkMarkers(file);
    const Frame& frame = walk.frame;
    // Scans before a structural failure are decoded all the same: damage in their entropy-coded
    // data comes first in the file, so it is the error to report.
    const bool scansToDecode = walk.hasFrame && !frame.empty() && walk.scanCount > 0;
    if (walk.failure && !scansToDecode) return jpegFailure(*walk.failure);
    if (!walk.failure && frame.empty()) return Picture{Canvas::allocateChecked(frame.width, frame.height)};

    if (auto fits = checkDecodeLimits(walk); !fits) {
        // A picture too large to decode still reports what is certainly wrong with it.
        if (walk.failure) return jpegFailure(*walk.failure);
        return std::unexpected(fits.error());
    }

    const LibraryStream stream(file, walk);
    LibraryRun run;
    run.stream = stream.bytes();
    run.frame = &frame;
    run.model = colourModelOf(walk);
    run.scanCount = walk.scanCount;
    run.lastScanEndsAtEof = walk.lastScanRunsToEof;
    if (walk.failure) {
        if (auto decoded = decodeScans(run); !decoded) return std::unexpected(decoded.error());
        return jpegFailure(*walk.failure);
    }

    auto canvas = Canvas::allocate(frame.width, frame.height, std::move(reused));
    if (!canvas) return std::unexpected(canvas.error());
    run.canvas = canvas->data();
    run.progress = progress;
    if (auto decoded = decodeScans(run); !decoded) {
        if (progress != nullptr) progress->canvasDropped();
        return std::unexpected(decoded.error());
    }
    return Picture{std::move(*canvas)};
}

}  // namespace photocap::imaging
