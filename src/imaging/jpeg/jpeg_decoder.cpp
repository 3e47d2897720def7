#include "imaging/jpeg/jpeg_decoder.hpp"

#include <algorithm>
#include <array>
#include <functional>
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

// What decodeJpeg and decodeJpegRows share: the walk, the limits and the scans before a structural
// failure, so both refuse alike. `empty` gives the result of an accepted picture without rows,
// `decodeAccepted` decodes the scans of one with rows.
template <class T, class Empty, class DecodeAccepted>
Result<T> decodeChecked(std::span<const std::uint8_t> file, Empty empty, DecodeAccepted decodeAccepted) {
    const MarkerWalk walk = walkMarkers(file);
    const Frame& frame = walk.frame;
    // Scans before a structural failure are decoded all the same: damage in their entropy-coded
    // data comes first in the file, so it is the error to report.
    const bool scansToDecode = walk.hasFrame && !frame.empty() && walk.scanCount > 0;
    if (walk.failure && !scansToDecode) return jpegFailure(*walk.failure);
    if (!walk.failure && frame.empty()) return empty(frame);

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
    return decodeAccepted(walk, run);
}

}  // namespace

Result<Picture> decodeJpeg(std::span<const std::uint8_t> file, DecodeProgress* progress, Canvas reused) {
    return decodeChecked<Picture>(
        file, [](const Frame& frame) { return Picture{Canvas::allocateChecked(frame.width, frame.height)}; },
        [&](const MarkerWalk& walk, LibraryRun& run) -> Result<Picture> {
            auto canvas = Canvas::allocate(walk.frame.width, walk.frame.height, std::move(reused));
            if (!canvas) return std::unexpected(canvas.error());
            run.canvas = canvas->data();
            run.progress = progress;
            if (auto decoded = decodeScans(run); !decoded) {
                if (progress != nullptr) progress->canvasDropped();
                return std::unexpected(decoded.error());
            }
            return Picture{std::move(*canvas)};
        });
}

Result<std::pair<std::uint32_t, std::uint32_t>> decodeJpegRows(std::span<const std::uint8_t> file,
                                                               const std::function<void(std::uint64_t)>& beforeScans) {
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    return decodeChecked<Size>(
        file, [](const Frame& frame) { return Size{frame.width, frame.height}; },
        [&](const MarkerWalk& walk, LibraryRun& run) -> Result<Size> {
            if (beforeScans) beforeScans(walk.wholeImageCoefficients ? coefficientBytes(walk.frame) : 0);
            if (auto decoded = decodeScans(run); !decoded) return std::unexpected(decoded.error());
            return Size{walk.frame.width, walk.frame.height};
        });
}

}  // namespace photocap::imaging
