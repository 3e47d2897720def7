#include "imaging/png_encode/png_writer.hpp"

#include <array>
#include <atomic>
#include <new>

#include "imaging/png_encode/filtered_stream.hpp"
#include "imaging/png_encode/parallel_deflate.hpp"
#include "imaging/png_encode/png_encode_errors.hpp"
#include "imaging/png_encode/png_chunks.hpp"
#include "imaging/png_encode/colour_type_and_alpha.hpp"
#include "imaging/png_encode/worker_pool.hpp"
#include "imaging/picture/picture_errors.hpp"
#include "big_endian.hpp"

namespace photocap::imaging {
namespace {

// CMF 0x78: deflate with a 32 KiB window; FLG 0x9C: the default level, no dictionary, check bits.
constexpr std::array<std::uint8_t, 2> zlibHeader = {0x78, 0x9C};

// Bytes of canvas per task of the alpha scan.
constexpr std::size_t scanBytes = 4 * 1024 * 1024;

}  // namespace

struct PngWriter::Engine {
    explicit Engine(unsigned threads) : pool(threads), deflater(pool) {}

    PngColourType colourTypeOf(const Canvas& canvas) {
        const auto bytes = canvas.bytes();
        std::atomic<bool> transparent = false;
        pool.forEach((bytes.size() + scanBytes - 1) / scanBytes, [&](std::size_t index, unsigned) {
            if (transparent.load(std::memory_order_relaxed)) return;
            const std::size_t begin = index * scanBytes;
            if (!allOpaque(bytes.subspan(begin, std::min(scanBytes, bytes.size() - begin)))) transparent = true;
        });
        return transparent ? PngColourType::truecolourAlpha : PngColourType::truecolour;
    }

    WorkerPool pool;
    ParallelDeflater deflater;
};

PngWriter::PngWriter(unsigned threads) : engine_(std::make_unique<Engine>(threads)) {}

PngWriter::~PngWriter() = default;

std::unique_ptr<PiecesAhead> PngWriter::makePiecesAhead(std::uint64_t changedRows, bool besideAnother) {
    return std::make_unique<PiecesAhead>(engine_->deflater, changedRows, besideAnother);
}

Result<> checkEncodableSize(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) {
        return pngEncodeFailure(PngEncodeError::invalidImageSize, {std::to_string(width), std::to_string(height)});
    }
    return {};
}

Result<> PngWriter::write(const Canvas& canvas, ByteSink& out, PiecesAhead* ahead) {
    if (auto size = checkEncodableSize(canvas.width(), canvas.height()); !size) {
        if (ahead != nullptr) ahead->canvasDropped();
        return size;
    }
    // The workers turn their own allocation failures into errors; this catches the caller's. Either
    // way the run reports it as any stage does once the picture's size is known.
    Result<> written;
    try {
        written = writeImage(canvas, out, ahead);
    } catch (const std::bad_alloc&) {
        written = std::unexpected(outOfMemory());
    }
    // Whatever ended the writing, no task made ahead reads the canvas after it.
    if (ahead != nullptr) ahead->canvasDropped();
    if (!written) return std::unexpected(withPictureSize(std::move(written.error()), canvas.width(), canvas.height()));
    return written;
}

Result<> PngWriter::writeImage(const Canvas& canvas, ByteSink& out, PiecesAhead* ahead) {
    const StreamLayout layout{canvas.width(), canvas.height(), engine_->colourTypeOf(canvas)};

    if (auto ok = out.write(png::signature); !ok) return ok;
    if (auto ok = writeHeaderChunk(out, layout.width, layout.height, layout.colourType); !ok) return ok;

    IdatWriter idat(out);
    if (auto ok = idat.append(zlibHeader); !ok) return ok;
    auto adler = engine_->deflater.run(
        canvas, layout, [&](std::span<const std::uint8_t> bytes) { return idat.append(bytes); }, ahead);
    if (!adler) return std::unexpected(std::move(adler.error()));
    std::array<std::uint8_t, 4> trailer;
    putBigEndian32(trailer.data(), *adler);
    if (auto ok = idat.append(trailer); !ok) return ok;
    if (auto ok = idat.finish(); !ok) return ok;
    return writeChunk(out, "IEND", {});
}

}  // namespace photocap::imaging
