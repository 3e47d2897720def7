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
// Pieces of other canvases can be made ahead of their run meanwhile, while those canvases still
// decode (pieces_ahead.hpp); run() emits them first when it is handed them. What all of them hold
// together is capped, so the run's memory stays within its canvases plus a bounded amount.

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

class PiecesAhead;

// The filtered stream of one canvas, as its pieces' tasks read it.
struct PieceStream {
    PieceStream() = default;
    PieceStream(const std::uint8_t* pixels, const StreamLayout& layout);

    const std::uint8_t* pixels = nullptr;
    StreamLayout layout;
    std::uint64_t totalBytes = 0;
    std::uint64_t pieceCount = 0;
};

// One piece between its task and its turn to be emitted.
struct PieceSlot {
    ByteBuffer bytes;
    std::size_t size = 0;
    std::uint32_t adler = 1;
    std::optional<Error> error;
    // Set, instead of error, when memory ran out: making an error's text could itself fail.
    bool outOfMemory = false;
    bool done = false;
};

// The tasks one owner posted (a run, or the pieces made ahead for one canvas), waited for and
// cancelled together. Guarded by the deflater's lock.
struct PieceTasks {
    std::size_t outstanding = 0;  // posted, not yet finished
    bool cancelled = false;       // tasks not yet started return at once
    // Made ahead only: their bytes count against the deflater's caps, a piece in flight as a whole
    // uncompressed piece, a finished one as its compressed size until it is emitted or dropped.
    bool held = false;
    // Made of a canvas decoded beside another one: within the smaller cap.
    bool beside = false;
    std::size_t heldBytes = 0;
};

// What the pieces made ahead may hold at most, all canvases together.
struct HeldCaps {
    // A canvas decoded alone may have all its rows above the captions made while it decodes: three
    // quarters of a compressed 12 MP picture, so that one photo is written about as soon as it is
    // decoded. Without a cap they would be 33 MB at 24 MP.
    std::size_t all = 24 * 1024 * 1024;
    // Canvases decoded beside another one, so two canvases are held, share less. In a folder the
    // JPEG decode sets the pace: the more of a photo is made ahead, the sooner it is written and its
    // canvas makes room for the next decode. Once the next photo took over the canvas of the one
    // written, so that both canvases are whole in memory while the next decodes, 12 MiB made a
    // folder of noisy 12 MP photos as fast as 16 MiB did; with the smaller ring of slots below it
    // keeps a folder of 24 MP photos within its two canvases and 64 MiB (at most 245 of 247 MiB,
    // where 16 MiB and the larger ring reached 253). 8 MiB was 7 % slower before.
    std::size_t beside = 12 * 1024 * 1024;
};

class ParallelDeflater {
public:
    // The cut points of the stream: a constant, so the file is the same for any number of threads.
    // On noisy 12 and 24 MP photos, 256 KiB to 4 MiB pieces cost the same CPU time within noise;
    // 512 KiB files are 0.1 % larger than 4 MiB ones and 1.5 % smaller than zlib's, balance well
    // over 15 workers, and hold 16 MiB less than 1 MiB pieces at 15 workers.
    static constexpr std::size_t pieceBytes = 512 * 1024;

    using Emit = std::function<Result<>(std::span<const std::uint8_t>)>;

    // `caps` bound the bytes held by pieces made ahead (smaller in tests).
    explicit ParallelDeflater(WorkerPool& pool, HeldCaps caps = {});
    ~ParallelDeflater();
    ParallelDeflater(const ParallelDeflater&) = delete;
    ParallelDeflater& operator=(const ParallelDeflater&) = delete;

    // Pieces in flight: one per worker, and half as many again finished early and waiting for the
    // one before them to be emitted, so a piece that takes long holds up no worker. As many again
    // made a folder of noisy 12 MP photos no faster and held 4 MiB more at 24 MP. With no worker
    // thread, one.
    std::size_t slotCount() const { return slots_.size(); }

    // Hands the raw deflate data of the whole stream to emit, in order, from the calling thread.
    // The pieces `ahead` made are emitted first when they were made from this canvas as this
    // layout; `ahead` is done with afterwards either way. The first failure, of a task or of emit,
    // ends the work; no task of this call runs on afterwards. Returns the Adler-32 of the
    // uncompressed stream.
    Result<std::uint32_t> run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit,
                              PiecesAhead* ahead = nullptr);

    // Compressed bytes the pieces made ahead hold now, all canvases together (for tests).
    std::size_t heldBytes();

private:
    friend class PiecesAhead;

    struct WorkerScratch {
        StreamFilterer filterer;
        ByteBuffer filtered;
        PieceCompressor compressor;
    };

    bool threaded() const { return pool_.threaded(); }
    // Counts a piece about to be made ahead against the caps; false when it would pass one.
    bool reserveHeld(PieceTasks& tasks);
    // What an emitted or dropped piece made ahead held is free again.
    void releaseHeld(PieceTasks& tasks, std::size_t bytes);
    // Under mutex_: the bytes held by `tasks` grow by `added` and shrink by `removed`.
    void countHeld(PieceTasks& tasks, std::size_t added, std::size_t removed);
    Result<> post(const PieceStream& stream, PieceTasks& tasks, std::uint64_t piece, PieceSlot& slot);
    // Waits for the tasks of `tasks`; with `cancel`, those not yet started do nothing.
    void waitFor(PieceTasks& tasks, bool cancel) noexcept;
    void waitUntilDone(const PieceSlot& slot);
    void makePiece(const PieceStream& stream, PieceTasks& tasks, std::uint64_t piece, PieceSlot& slot,
                   unsigned worker);
    Result<std::uint32_t> makePieceOrFail(const PieceStream& stream, std::uint64_t piece, PieceSlot& slot,
                                          unsigned worker);

    WorkerPool& pool_;
    std::unique_ptr<WorkerScratch[]> scratch_;
    std::vector<PieceSlot> slots_;
    const HeldCaps caps_;

    std::mutex mutex_;
    std::condition_variable progress_;  // a task has finished
    std::size_t heldTotal_ = 0;         // guarded by mutex_: the held bytes of every PiecesAhead
    std::size_t besideTotal_ = 0;       // guarded by mutex_: those of canvases decoded beside another
};

}  // namespace photocap::imaging
