#pragma once
// Filters and compresses the image data of one canvas on all workers, with output bytes that do
// not depend on their number.
//
// The filtered stream is cut into pieces of a fixed size. One task makes one piece from start to
// end: it filters the piece's bytes from the canvas into its worker's scratch, takes their Adler-32
// and compresses them as a joinable piece (piece_deflate.hpp). The caller's thread hands the pieces
// to emit in order and combines their checksums. Memory stays bounded: a fixed ring of piece slots
// holds the compressed pieces between their task and their turn, so the filtered picture never
// exists in full.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "error.hpp"
#include "imaging/png_encode/byte_buffer.hpp"
#include "imaging/png_encode/filtered_stream.hpp"
#include "imaging/png_encode/piece_deflate.hpp"
#include "imaging/png_encode/worker_pool.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

class ParallelDeflater {
public:
    // The cut points of the stream: a constant, so the file is the same for any number of threads.
    // On noisy 12 and 24 MP photos, 256 KiB to 4 MiB pieces cost the same CPU time within noise;
    // 512 KiB files are 0.1 % larger than 4 MiB ones and 1.5 % smaller than zlib's, balance well
    // over 15 workers, and hold 16 MiB less than 1 MiB pieces at 15 workers.
    static constexpr std::size_t pieceBytes = 512 * 1024;

    using Emit = std::function<Result<>(std::span<const std::uint8_t>)>;

    explicit ParallelDeflater(WorkerPool& pool);
    ~ParallelDeflater();
    ParallelDeflater(const ParallelDeflater&) = delete;
    ParallelDeflater& operator=(const ParallelDeflater&) = delete;

    // Pieces in flight: one per worker, and as many again finished early and waiting for the one
    // before them to be emitted, so a piece that takes long holds up no worker. With no worker
    // thread, one.
    std::size_t slotCount() const { return slots_.size(); }

    // Hands the raw deflate data of the whole stream to emit, in order, from the calling thread.
    // The first failure, of a task or of emit, ends the work; no task of this call runs on
    // afterwards. Returns the Adler-32 of the uncompressed stream.
    Result<std::uint32_t> run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit);

private:
    struct Slot {
        ByteBuffer bytes;
        std::size_t size = 0;
        std::uint32_t adler = 1;
        std::optional<Error> error;
        // Set, instead of error, when memory ran out: making an error's text could itself fail.
        bool outOfMemory = false;
        bool done = false;
    };
    struct WorkerScratch {
        StreamFilterer filterer;
        ByteBuffer filtered;
        PieceCompressor compressor;
    };

    Result<> post(std::uint64_t piece);
    void makePiece(std::uint64_t piece, unsigned worker);
    Result<std::uint32_t> makePieceOrFail(std::uint64_t piece, Slot& slot, unsigned worker);

    WorkerPool& pool_;
    std::unique_ptr<WorkerScratch[]> scratch_;
    std::vector<Slot> slots_;

    // The picture of the current run.
    const Canvas* canvas_ = nullptr;
    StreamLayout layout_;
    std::uint64_t totalBytes_ = 0;
    std::uint64_t pieceCount_ = 0;

    std::mutex mutex_;
    std::condition_variable progress_;  // a task has finished
    std::size_t outstanding_ = 0;       // posted tasks not yet finished
    bool cancelled_ = false;
};

}  // namespace photocap::imaging
