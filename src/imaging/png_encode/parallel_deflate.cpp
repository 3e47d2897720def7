#include "imaging/png_encode/parallel_deflate.hpp"

#include <algorithm>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

#include "imaging/png_encode/pieces_ahead.hpp"
#include "imaging/png_encode/png_encode_errors.hpp"
#include "imaging/picture/picture_errors.hpp"

namespace photocap::imaging {
namespace {

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// With no worker thread the caller makes each piece itself as it posts it, so one slot is enough.
std::size_t slotsFor(const WorkerPool& pool) {
    const std::size_t workers = pool.size();
    return pool.threaded() ? workers + (workers + 1) / 2 : 1;
}

}  // namespace

PieceStream::PieceStream(const std::uint8_t* pixels, const StreamLayout& layout)
    : pixels(pixels),
      layout(layout),
      totalBytes(layout.totalBytes()),
      pieceCount(ceilDiv(totalBytes, ParallelDeflater::pieceBytes)) {}

ParallelDeflater::ParallelDeflater(WorkerPool& pool, HeldCaps caps)
    : pool_(pool), scratch_(std::make_unique<WorkerScratch[]>(pool.size())), slots_(slotsFor(pool)), caps_(caps) {}

ParallelDeflater::~ParallelDeflater() = default;

Result<std::uint32_t> ParallelDeflater::makePieceOrFail(const PieceStream& stream, std::uint64_t piece,
                                                        PieceSlot& slot, unsigned worker) {
    WorkerScratch& scratch = scratch_[worker];
    const std::uint64_t begin = piece * pieceBytes;
    const std::uint64_t end = std::min(stream.totalBytes, begin + pieceBytes);
    const auto size = static_cast<std::size_t>(end - begin);
    scratch.filtered.reserve(pieceBytes);
    // Every task chooses the filter of the row cut at its start on its own: the same choice as
    // the task before makes, for the cost of one row, so no task waits for another.
    const std::uint64_t lineBytes = stream.layout.lineBytes();
    scratch.filterer.fill(stream.pixels, stream.layout, begin / lineBytes, (end - 1) / lineBytes, begin, end,
                          std::nullopt, scratch.filtered.data());
    const std::span<std::uint8_t> input(scratch.filtered.data(), size);
    const std::uint32_t adler = libdeflate_adler32(1, input.data(), input.size());
    auto compressed = scratch.compressor.compress(input, piece + 1 == stream.pieceCount, slot.bytes);
    if (!compressed) return std::unexpected(std::move(compressed.error()));
    slot.size = *compressed;
    return adler;
}

void ParallelDeflater::makePiece(const PieceStream& stream, PieceTasks& tasks, std::uint64_t piece,
                                 PieceSlot& slot, unsigned worker) {
    bool skip;
    {
        std::lock_guard lock(mutex_);
        skip = tasks.cancelled;
    }
    if (!skip) {
        // Nothing may leave a worker's thread: running out of memory is this piece's error.
        try {
            auto adler = makePieceOrFail(stream, piece, slot, worker);
            // A piece made ahead is held until its canvas is written: as much as its bytes.
            if (adler && tasks.held) slot.bytes.shrinkTo(slot.size);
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
    // The piece now holds its compressed size instead of the whole piece reserved for it.
    if (tasks.held) countHeld(tasks, slot.size, pieceBytes);
    --tasks.outstanding;
    progress_.notify_all();
}

Result<> ParallelDeflater::post(const PieceStream& stream, PieceTasks& tasks, std::uint64_t piece, PieceSlot& slot) {
    {
        std::lock_guard lock(mutex_);
        slot.done = false;
        slot.size = 0;
        slot.error.reset();
        slot.outOfMemory = false;
        ++tasks.outstanding;
    }
    try {
        auto task = [this, &stream, &tasks, piece, &slot](unsigned worker) { makePiece(stream, tasks, piece, slot, worker); };
        if (tasks.held) {
            pool_.postAhead(std::move(task));
        } else {
            pool_.post(std::move(task));
        }
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(mutex_);
        --tasks.outstanding;
        return std::unexpected(outOfMemory());
    }
    return {};
}

bool ParallelDeflater::reserveHeld(PieceTasks& tasks) {
    std::lock_guard lock(mutex_);
    if (heldTotal_ + pieceBytes > caps_.all) return false;
    if (tasks.beside && besideTotal_ + pieceBytes > caps_.beside) return false;
    countHeld(tasks, pieceBytes, 0);
    return true;
}

void ParallelDeflater::releaseHeld(PieceTasks& tasks, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    countHeld(tasks, 0, bytes);
}

void ParallelDeflater::countHeld(PieceTasks& tasks, std::size_t added, std::size_t removed) {
    tasks.heldBytes = tasks.heldBytes + added - removed;
    heldTotal_ = heldTotal_ + added - removed;
    if (tasks.beside) besideTotal_ = besideTotal_ + added - removed;
}

void ParallelDeflater::waitFor(PieceTasks& tasks, bool cancel) noexcept {
    std::unique_lock lock(mutex_);
    if (cancel) tasks.cancelled = true;
    progress_.wait(lock, [&] { return tasks.outstanding == 0; });
    tasks.cancelled = false;
}

void ParallelDeflater::waitUntilDone(const PieceSlot& slot) {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [&] { return slot.done; });
}

std::size_t ParallelDeflater::heldBytes() {
    std::lock_guard lock(mutex_);
    return heldTotal_;
}

Result<std::uint32_t> ParallelDeflater::run(const Canvas& canvas, const StreamLayout& layout, const Emit& emit,
                                            PiecesAhead* ahead) {
    const PieceStream stream(canvas.data(), layout);
    if (ahead != nullptr && !ahead->serves(canvas.data(), layout)) {
        ahead->drop();
        ahead = nullptr;
    }
    // Pieces below heldCount were posted ahead into ahead's slots; the ring makes the rest.
    const std::uint64_t heldCount = ahead != nullptr ? ahead->posted_ : 0;
    const auto slotOf = [&](std::uint64_t piece) -> PieceSlot& {
        return piece < heldCount ? ahead->slots_[piece] : slots_[piece % slots_.size()];
    };

    PieceTasks tasks;
    std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
    std::optional<Error> failure;
    bool outOfMemory = false;
    std::uint64_t posted = heldCount;
    // Nothing may unwind past this function while workers still read the canvas: memory running
    // out on this thread ends the work like a failed piece does.
    try {
        for (std::uint64_t next = 0; next < stream.pieceCount && !failure; ++next) {
            // Keep every ring slot busy, also while held pieces are emitted; the slot of the piece
            // emitted last is the one refilled.
            while (posted < stream.pieceCount && posted < std::max(next, heldCount) + slots_.size() && !failure) {
                const std::uint64_t piece = posted++;
                if (auto ok = post(stream, tasks, piece, slots_[piece % slots_.size()]); !ok) {
                    failure = std::move(ok.error());
                }
            }
            if (failure) break;
            PieceSlot& slot = slotOf(next);
            waitUntilDone(slot);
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
            const auto length = static_cast<z_off_t>(std::min(stream.totalBytes, begin + pieceBytes) - begin);
            adler = static_cast<std::uint32_t>(adler32_combine(adler, slot.adler, length));
            if (next < heldCount) {
                // Written: its memory is free for the pieces made ahead of the next canvas.
                slot.bytes = ByteBuffer{};
                releaseHeld(ahead->tasks_, slot.size);
            }
        }
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    // After a failure, tasks still queued see the flag and return at once; none may outlive run.
    waitFor(tasks, failure || outOfMemory);
    if (ahead != nullptr) ahead->drop();
    if (outOfMemory) return std::unexpected(imaging::outOfMemory());
    if (failure) return std::unexpected(std::move(*failure));
    return adler;
}

}  // namespace photocap::imaging
