#include "imaging/png_decode/image_data.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "imaging/png_decode/idat_stream.hpp"
#include "imaging/png_decode/interlace.hpp"
#include "imaging/png_decode/png_decode_errors.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "imaging/png_decode/png_pixels.hpp"
#include "imaging/png_decode/scanline_filter.hpp"

namespace photocap::imaging::png {
namespace {

// Inflating in pieces of this size, rather than row by row, keeps narrow pictures fast.
constexpr std::size_t inflateBufferBytes = 256 * 1024;

// Hands out the rows of the stream one at a time. It inflates ahead, but never beyond the last
// row, and a stop found ahead waits until a row actually needs the missing bytes.
class RowReader {
public:
    RowReader(IdatStream& stream, std::uint64_t rowBytesInAll, std::span<std::uint8_t> buffer)
        : stream_(stream), unread_(rowBytesInAll), buffer_(buffer) {}

    std::optional<std::span<std::uint8_t>> next(std::size_t size) {
        if (end_ - begin_ < size) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            const std::size_t room = buffer_.size() - end_;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(room, unread_));
            const std::size_t got = stream_.read({buffer_.data() + end_, want});
            end_ += got;
            unread_ -= got;
            if (end_ - begin_ < size) return std::nullopt;
        }
        std::span<std::uint8_t> row{buffer_.data() + begin_, size};
        begin_ += size;
        return row;
    }

private:
    IdatStream& stream_;
    std::uint64_t unread_;
    std::span<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};

struct RowGeometry {
    std::uint64_t allBytes = 0;    // every row of every pass, filter bytes included
    std::uint64_t longestRow = 0;  // without its filter byte
};

RowGeometry rowGeometry(const ImageHeader& header, const Passes& passes) {
    RowGeometry g;
    for (unsigned p = 0; p < passes.count; ++p) {
        const Pass& pass = passes.list[p];
        if (pass.empty()) continue;
        const std::uint64_t row = header.rowBytes(pass.width);
        g.allBytes += (row + 1) * pass.height;
        g.longestRow = std::max(g.longestRow, row);
    }
    return g;
}

Result<> decodeRows(IdatStream& stream, const ImageHeader& header, const ColourKey& key, SampleLayout layout,
                    Picture& picture) {
    const Passes passes = passesOf(header.width, header.height, header.interlaced);
    const RowGeometry geometry = rowGeometry(header, passes);
    // The model passed the size check, so a row is no longer than the model's bytes.
    const auto longest = static_cast<std::size_t>(geometry.longestRow);
    const auto bufferBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(inflateBufferBytes, longest + 1), geometry.allBytes));
    // Not zero-filled: the pages are touched only as far as the data reaches.
    std::unique_ptr<std::uint8_t[]> buffer, previous;
    try {
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
        previous = std::make_unique_for_overwrite<std::uint8_t[]>(longest);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory(header.width, header.height);
    }

    RowReader reader(stream, geometry.allBytes, {buffer.get(), bufferBytes});
    RowWriter writer(header, key, layout, picture);
    const unsigned distance = header.filterDistance();
    for (unsigned p = 0; p < passes.count; ++p) {
        const Pass& pass = passes.list[p];
        if (pass.empty()) continue;
        const auto rowBytes = static_cast<std::size_t>(header.rowBytes(pass.width));
        std::span<std::uint8_t> above{previous.get(), rowBytes};
        for (std::uint32_t r = 0; r < pass.height; ++r) {
            auto row = reader.next(rowBytes + 1);
            if (!row) return streamFailure(stream.status(), StreamPhase::rows);
            const std::uint8_t filter = (*row)[0];
            if (filter > lastFilterType) return pngDecodeFailure(PngDecodeError::badFilterType);
            std::span<std::uint8_t> samples = row->subspan(1);
            // Each pass starts afresh, with zeros above its first row.
            if (r == 0) {
                unfilterFirstRow(filter, samples, distance);
            } else {
                unfilterRow(filter, samples, above, distance);
            }
            writer.write(samples, pass, r);
            std::memcpy(above.data(), samples.data(), rowBytes);
        }
    }
    return {};
}

// After the last row the stream must end: no byte more, and a matching Adler-32.
Result<std::size_t> checkStreamEnd(IdatStream& stream) {
    std::uint8_t extra;
    if (stream.read({&extra, 1}) != 0) return pngDecodeFailure(PngDecodeError::tooMuchPixelData);
    if (stream.status().stop != StreamStop::complete) return streamFailure(stream.status(), StreamPhase::end);
    return stream.finish();
}

}  // namespace

Result<DecodedImage> decodeImageData(std::span<const std::uint8_t> file, const Chunk& firstIdat,
                                     const ImageHeader& header, const Palette& palette, const ColourKey& key) {
    const SampleLayout layout = sampleLayoutOf(header, key);
    if (auto ok = checkModelSize(header, layout); !ok) return std::unexpected(ok.error());
    auto picture = allocatePicture(header, layout, palette);
    if (!picture) return std::unexpected(picture.error());

    IdatStream stream(file, firstIdat);
    if (auto ok = decodeRows(stream, header, key, layout, *picture); !ok) return std::unexpected(ok.error());
    auto next = checkStreamEnd(stream);
    if (!next) return std::unexpected(next.error());
    return DecodedImage{std::move(*picture), *next};
}

}  // namespace photocap::imaging::png
