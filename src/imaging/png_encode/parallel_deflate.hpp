#pragma once
// Filters and compresses the image data of one canvas on all workers, with output bytes that do
// not depend on their number.
//
// The filtered stream is cut into blocks of a fixed size; each block is deflated on its own, primed
// with the 32 KiB before it, and the blocks' outputs are joined in order. Memory stays bounded: the
// stream is made in bands of a few blocks, held in a few band slots that are reused, so the
// filtered picture never exists in full. While one band is compressed, the next is filtered.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "error.hpp"
#include "imaging/png_encode/block_deflate.hpp"
#include "imaging/png_encode/byte_buffer.hpp"
#include "imaging/png_encode/filtered_stream.hpp"
#include "imaging/png_encode/worker_pool.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

class ParallelDeflater {
public:
    // The cut points of the stream: a constant, so the file is the same for any number of threads.
    static constexpr std::size_t blockBytes = 128 * 1024;
    static constexpr std::size_t bandBlocks = 32;
    static constexpr std::size_t bandBytes = blockBytes * bandBlocks;
    // One band filtering, up to two compressing: enough queued work to keep every worker busy.
    static constexpr std::size_t bandSlots = 3;

    using Emit = std::function<Result<>(std::span<const std::uint8_t>)>;

    explicit ParallelDeflater(WorkerPool& pool);
    ~ParallelDeflater();
    ParallelDeflater(const ParallelDeflater&) = delete;
    ParallelDeflater& operator=(const ParallelDeflater&) = delete;

    // Hands the raw deflate data of the whole stream to emit, in order, from the calling thread.
    // The first failure of emit ends the work; no task of this call runs on afterwards. Returns
    // the Adler-32 of the uncompressed stream.
    Result<std::uint32_t> run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit);

private:
    struct Block {
        ByteBuffer bytes;
        std::size_t size = 0;
        std::uint32_t adler = 1;
        std::optional<Error> error;
        bool done = false;
    };
    struct Band {
        bool inUse = false;
        std::uint64_t index = 0;
        std::uint64_t bufferStart = 0;  // stream position of buffer[0]: the window before begin
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        ByteBuffer buffer;
        std::size_t piecesLeft = 0;
        bool blocksPosted = false;
        bool windowTaken = false;  // the next band has copied its priming bytes from here
        FilterType lastRowFilter = FilterType::none;
        std::uint64_t firstBlock = 0;
        std::size_t blockCount = 0;
        std::size_t blocksEmitted = 0;
        std::array<Block, bandBlocks> blocks;
    };
    struct WorkerScratch {
        StreamFilterer filterer;
        BlockCompressor compressor;
    };

    Band& slotOf(std::uint64_t band) { return bands_[band % bandSlots]; }
    bool canStart(std::uint64_t band);
    void startBand(std::uint64_t band, std::unique_lock<std::mutex>& lock);
    void postBlocks(Band& band, std::unique_lock<std::mutex>& lock);
    void releaseIfDone(Band& band);
    void filterPiece(Band& band, std::uint64_t firstRow, std::uint64_t lastRow, std::uint64_t begin,
                     std::uint64_t end, std::optional<FilterType> firstRowFilter, bool lastPiece, unsigned worker);
    void compressBlock(Band& band, std::size_t slot, bool last, unsigned worker);

    WorkerPool& pool_;
    std::unique_ptr<WorkerScratch[]> scratch_;
    std::array<Band, bandSlots> bands_;

    // The picture of the current run.
    const Canvas* canvas_ = nullptr;
    StreamLayout layout_;
    std::uint64_t totalBytes_ = 0;
    std::uint64_t bandCount_ = 0;

    std::mutex mutex_;
    std::condition_variable progress_;  // a task has finished
    std::size_t outstanding_ = 0;       // posted tasks not yet finished
    std::atomic<bool> cancelled_ = false;
};

}  // namespace photocap::imaging
