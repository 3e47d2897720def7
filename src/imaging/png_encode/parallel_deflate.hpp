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
//
// Compressing ahead: while a canvas is still being decoded, the pieces that lie wholly in rows
// that are final already and that nothing draws on later can be made early. They are held, up to
// a cap of compressed bytes, until run() is called for the same pixels and layout, which emits
// them first; the bytes are the same as if run() had made them.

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

    // What the pieces made ahead may hold at most. Without a cap they would be three quarters of
    // the compressed picture (33 MB at 24 MP); this keeps the peak within the canvas plus 64 MiB.
    static constexpr std::size_t heldBytesCap = 24 * 1024 * 1024;

    // `heldCap` bounds the bytes held by pieces made ahead (smaller in tests).
    explicit ParallelDeflater(WorkerPool& pool, std::size_t heldCap = heldBytesCap);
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

    // Prepares to compress ahead the pieces of the canvas at `pixels` that end above row
    // `stableRows`, the last piece excepted. Does nothing without worker threads: the decoding
    // thread would make them itself. Drops what an earlier start held.
    void startAhead(const std::uint8_t* pixels, const StreamLayout& layout, std::uint64_t stableRows);
    // The first `rows` rows are final: posts the pieces they complete, while the cap allows.
    void rowsReady(std::uint64_t rows) noexcept;
    // Stops compressing ahead, waits for the tasks that read the canvas and frees what they made.
    void dropAhead() noexcept;
    // Pieces posted ahead so far (for tests).
    std::uint64_t piecesAhead() const { return aheadPosted_; }
    // Compressed bytes the pieces made ahead hold now (for tests).
    std::size_t heldBytes();

private:
    struct Slot {
        ByteBuffer bytes;
        std::size_t size = 0;
        std::uint32_t adler = 1;
        std::optional<Error> error;
        // Set, instead of error, when memory ran out: making an error's text could itself fail.
        bool outOfMemory = false;
        bool done = false;
        bool held = false;  // one of the pieces made ahead
    };
    struct WorkerScratch {
        StreamFilterer filterer;
        ByteBuffer filtered;
        PieceCompressor compressor;
    };

    void setPicture(const std::uint8_t* pixels, const StreamLayout& layout);
    Slot& slotOf(std::uint64_t piece, std::uint64_t heldCount);
    Result<> post(std::uint64_t piece, Slot& slot);
    void makePiece(std::uint64_t piece, Slot& slot, unsigned worker);
    Result<std::uint32_t> makePieceOrFail(std::uint64_t piece, Slot& slot, unsigned worker);

    WorkerPool& pool_;
    std::unique_ptr<WorkerScratch[]> scratch_;
    std::vector<Slot> slots_;

    // Pieces made ahead, index = piece; sized once per start, so a task's slot never moves.
    std::vector<Slot> held_;
    bool ahead_ = false;              // held_ belongs to the picture below
    std::uint64_t aheadLimit_ = 0;    // pieces that may be made ahead
    std::uint64_t aheadPosted_ = 0;
    std::size_t heldCap_;
    std::size_t aheadReserved_ = 0;   // guarded by mutex_: held bytes, a piece's size while in flight

    // The picture of the current run or of the pieces made ahead.
    const std::uint8_t* pixels_ = nullptr;
    StreamLayout layout_;
    std::uint64_t totalBytes_ = 0;
    std::uint64_t pieceCount_ = 0;

    std::mutex mutex_;
    std::condition_variable progress_;  // a task has finished
    std::size_t outstanding_ = 0;       // posted tasks not yet finished
    bool cancelled_ = false;
};

}  // namespace photocap::imaging
