#include "imaging/png_encode/parallel_deflate.hpp"

#include <algorithm>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

#include "imaging/png_encode/png_encode_errors.hpp"

namespace photocap::imaging {
namespace {

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// With no worker thread the caller makes each piece itself as it posts it, so one slot is enough.
std::size_t slotsFor(const WorkerPool& pool) { return pool.threaded() ? 2 * std::size_t{pool.size()} : 1; }

}  // namespace

ParallelDeflater::ParallelDeflater(WorkerPool& pool)
    : pool_(pool), scratch_(std::make_unique<WorkerScratch[]>(pool.size())), slots_(slotsFor(pool)) {}

ParallelDeflater::~ParallelDeflater() = default;

Result<std::uint32_t> ParallelDeflater::makePieceOrFail(std::uint64_t piece, Slot& slot, unsigned worker) {
    WorkerScratch& scratch = scratch_[worker];
    const std::uint64_t begin = piece * pieceBytes;
    const std::uint64_t end = std::min(totalBytes_, begin + pieceBytes);
    const auto size = static_cast<std::size_t>(end - begin);
    scratch.filtered.reserve(pieceBytes);
    // Every task chooses the filter of the row cut at its start on its own: the same choice as
    // the task before makes, for the cost of one row, so no task waits for another.
    const std::uint64_t lineBytes = layout_.lineBytes();
    scratch.filterer.fill(*canvas_, layout_, begin / lineBytes, (end - 1) / lineBytes, begin, end, std::nullopt,
                          scratch.filtered.data());
    const std::span<std::uint8_t> input(scratch.filtered.data(), size);
    const std::uint32_t adler = libdeflate_adler32(1, input.data(), input.size());
    auto compressed = scratch.compressor.compress(input, piece + 1 == pieceCount_, slot.bytes);
    if (!compressed) return std::unexpected(std::move(compressed.error()));
    slot.size = *compressed;
    return adler;
}

void ParallelDeflater::makePiece(std::uint64_t piece, unsigned worker) {
    Slot& slot = slots_[piece % slots_.size()];
    bool skip;
    {
        std::lock_guard lock(mutex_);
        skip = cancelled_;
    }
    if (!skip) {
        // Nothing may leave a worker's thread: running out of memory is this piece's error.
        try {
            auto adler = makePieceOrFail(piece, slot, worker);
            if (adler) {
                slot.adler = *adler;
            } else {
                slot.error = std::move(adler.error());
            }
        } catch (const std::bad_alloc&) {
            slot.outOfMemory = true;
        }
    }
    std::lock_guard lock(mutex_);
    slot.done = true;
    --outstanding_;
    progress_.notify_all();
}

Result<> ParallelDeflater::post(std::uint64_t piece) {
    Slot& slot = slots_[piece % slots_.size()];
    {
        std::lock_guard lock(mutex_);
        slot.done = false;
        slot.error.reset();
        slot.outOfMemory = false;
        ++outstanding_;
    }
    try {
        pool_.post([this, piece](unsigned worker) { makePiece(piece, worker); });
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(mutex_);
        --outstanding_;
        return std::unexpected(pngEncodeFailure(PngEncodeError::outOfMemory));
    }
    return {};
}

Result<std::uint32_t> ParallelDeflater::run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit) {
    canvas_ = &canvas;
    layout_ = layout;
    totalBytes_ = layout.totalBytes();
    pieceCount_ = ceilDiv(totalBytes_, pieceBytes);
    cancelled_ = false;

    std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    std::optional<Error> failure;
    bool outOfMemory = false;
    std::uint64_t posted = 0;
    // Nothing may unwind past this function while workers still read the canvas: memory running
    // out on this thread ends the work like a failed piece does.
    try {
        for (std::uint64_t next = 0; next < pieceCount_ && !failure; ++next) {
            // Keep every slot busy; the slot of the piece emitted last is the one refilled.
            while (posted < pieceCount_ && posted < next + slots_.size() && !failure) {
                if (auto ok = post(posted++); !ok) failure = std::move(ok.error());
            }
            if (failure) break;
            Slot& slot = slots_[next % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                progress_.wait(lock, [&] { return slot.done; });
            }
            if (slot.outOfMemory) {
                outOfMemory = true;
                break;
            }
            if (slot.error) {
                failure = std::move(*slot.error);
                break;
            }
            if (auto written = emit({slot.bytes.data(), slot.size}); !written) {
                failure = std::move(written.error());
                break;
            }
            const std::uint64_t begin = next * pieceBytes;
            const auto length = static_cast<z_off_t>(std::min(totalBytes_, begin + pieceBytes) - begin);
            adler = static_cast<std::uint32_t>(adler32_combine(adler, slot.adler, length));
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    // After a failure, tasks still queued see the flag and return at once; none may outlive run.
    {
        std::unique_lock lock(mutex_);
        if (failure || outOfMemory) cancelled_ = true;
        progress_.wait(lock, [this] { return outstanding_ == 0; });
        canvas_ = nullptr;
    }
    if (outOfMemory) return std::unexpected(pngEncodeFailure(PngEncodeError::outOfMemory));
    if (failure) return std::unexpected(std::move(*failure));
    return adler;
}

}  // namespace photocap::imaging
